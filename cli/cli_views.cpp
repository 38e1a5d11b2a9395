#include "cli/cli_views.h"

#include "cli/interrupt.h"
#include "cli/terminal_prompter.h"

std::atomic<bool>& RunningFlag::Get() {
    if (Interrupted()) m_running.store(false);
    return m_running;
}

CliSplitPage::CliSplitPage(const CliArguments& arguments, std::string password)
    : m_arguments(arguments), m_password(std::move(password)),
      m_sizeOrCount(arguments.sizeOrCountText), m_destination(DestinationFor(arguments)),
      m_baseName(BaseNameFor(arguments)) {}

CliSplitPage::~CliSplitPage() { WipeString(m_password); }

CliJoinPage::CliJoinPage(const CliArguments& arguments)
    : m_source(arguments.source), m_destination(DestinationFor(arguments)) {}

void CliJoinPage::SetFileInformation(const std::string& text) {
    m_information = text;
    m_hasInformation = true;
}
