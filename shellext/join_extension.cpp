// KMRJoinExtension: "&Join" and "&View File Information" for one selected
// file named as the first piece of a set. The installer attaches it to every
// file, as the split handler is: the name decides, whatever the extension.
#include "common/piece_names.h"
#include "shellext/context_menu_handler.h"
#include "shellext/guids.h"
#include "shellext/handlers.h"

namespace {

// By offset; inserted in this order at one position, so "&Join" shows on top.
const MenuCommand kJoinCommands[] = {
    {"&View File Information", "View Kelmora file information.", "-v"},
    {"&Join", "Join split file.", "-j"},
};

class JoinExtension final : public ContextMenuHandler {
public:
    JoinExtension() : ContextMenuHandler(kIidJoinShellExtension, kJoinCommands, 2) {}

private:
    bool Accepts(const std::string& path) const override { return IsFirstPieceFileName(path); }
};

}  // namespace

HRESULT CreateJoinExtension(REFIID iid, void** object) { return CreateHandler<JoinExtension>(iid, object); }
