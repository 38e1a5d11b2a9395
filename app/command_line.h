// The program's arguments as the main window and the pages read them: only
// the second character of the first argument counts, and a page fills its
// fields only when a path follows.
#pragma once

#include <string>
#include <vector>

struct StartRequest {
    enum class Action { None, Split, Join, View };
    Action action = Action::None;  // None: no switch, or one we do not know
    bool hasPath = false;          // a second argument was given
    std::string path;

    bool ShowsJoinPage() const { return action == Action::Join || action == Action::View; }
};

// `arguments` without the program's own name.
StartRequest ParseStartRequest(const std::vector<std::string>& arguments);
