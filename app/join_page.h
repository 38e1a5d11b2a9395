// The Join page: the first piece and the destination, Join / Stop, and the
// set's file information.
#pragma once

#include "app/job_page.h"
#include "engine/ui.h"

class CJoin : public JobPage, public IJoinPageView {
public:
    explicit CJoin(PageServices services);

    // Joins or shows the file information of the piece the command line
    // named (-j, -v with a path); once every page exists.
    void RunStartRequest();

    // IJoinPageView, called from the worker.
    JobState& Job() override { return State(); }
    void FocusField(Field field) override;
    void SetButtonText(const std::string& text) override { SetJobButtonText(text); }
    std::string SourcePath() override;
    std::string DestinationFolder() override;
    // A partial output left by an interrupted join is asked about.
    bool ResumeJoin() override { return false; }
    bool AskAboutPartial() override { return true; }
    void SetFileInformation(const std::string& text) override;

private:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;
    void RunWorker() override;
    void OnDropFiles(const std::vector<std::string>& paths) override;
    void OnViewFileInformation();
};
