// KMRJoinExtension: "&Join" and "&View File Information" for one selected
// file. It accepts any file: the installer attaches it only where piece sets
// are expected.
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
    bool Accepts(const std::string&) const override { return true; }
};

}  // namespace

HRESULT CreateJoinExtension(REFIID iid, void** object) { return CreateHandler<JoinExtension>(iid, object); }
