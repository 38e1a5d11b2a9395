// KMRSplitExtension: "&Split" for one selected file, except a first piece
// named NAME.000.
#include <cstring>

#include "shellext/context_menu_handler.h"
#include "shellext/guids.h"
#include "shellext/handlers.h"

namespace {

const MenuCommand kSplitCommands[] = {
    {"&Split", "Split file.", "-s"},
};

class SplitExtension final : public ContextMenuHandler {
public:
    SplitExtension() : ContextMenuHandler(kIidSplitShellExtension, kSplitCommands, 1) {}

private:
    // Byte comparison: "data.0000" and "data.000.bin" are offered, "data.000" not.
    bool Accepts(const std::string& path) const override {
        return path.size() < 4 || std::memcmp(path.data() + path.size() - 4, ".000", 4) != 0;
    }
};

}  // namespace

HRESULT CreateSplitExtension(REFIID iid, void** object) { return CreateHandler<SplitExtension>(iid, object); }
