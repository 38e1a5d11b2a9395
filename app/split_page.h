// The Split page: what the split job reads, its presets and options, and
// the Split / Stop button.
#pragma once

#include "app/job_page.h"
#include "engine/sfx/sfx_settings.h"
#include "engine/sfx/sfx_writer.h"
#include "engine/ui.h"

class CSplit : public JobPage, public ISplitPageView {
public:
    CSplit(PageServices services, SfxSettings& sfx, const IStubImage& stub);

    // ISplitPageView, called from the worker.
    JobState& Job() override { return State(); }
    void FocusField(Field field) override;
    void SetButtonText(const std::string& text) override { SetJobButtonText(text); }
    bool BySize() override;
    std::string SizeOrCountText() override;
    void ClearSizeOrCount() override;
    bool UnitKb() override;
    bool Encrypt() override;
    SecretString Password() override;
    std::string SourcePath() override;
    std::string DestinationFolder() override;
    std::string BaseName() override;
    bool Compress() override;
    bool SelfJoining() override;
    bool KeepExtension() override;

private:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code, HWND control) override;
    void RunWorker() override;
    void OnDropFiles(const std::vector<std::string>& paths) override;

    // The source as Browse chooses it: the field, and the base name from it.
    void TakeSource(const std::string& path);
    void ApplyPreset();
    void ShowUnits(bool shown);
    void SetTabOrder();

    SfxSettings& m_sfx;
    const IStubImage& m_stub;
};
