#include "app/command_line.h"

StartRequest ParseStartRequest(const std::vector<std::string>& arguments) {
    StartRequest request;
    if (arguments.empty() || arguments[0].size() < 2) return request;
    switch (arguments[0][1]) {
        case 's': case 'S': request.action = StartRequest::Action::Split; break;
        case 'j': case 'J': request.action = StartRequest::Action::Join; break;
        case 'v': case 'V': request.action = StartRequest::Action::View; break;
        default: return request;
    }
    if (arguments.size() >= 2) {
        request.hasPath = true;
        request.path = arguments[1];
    }
    return request;
}
