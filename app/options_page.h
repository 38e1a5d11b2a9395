// The Options page: the settings both jobs read, and the process priority.
#pragma once

#include "engine/ui.h"
#include "winui/property_sheet.h"

class COptionsDlg : public winui::PropertyPage, public IOptionsView {
public:
    COptionsDlg();

    // IOptionsView, read from the jobs' worker threads.
    std::string BufferSizeText() override;
    std::string RateText() override;
    bool CrcChecksEnabled() override;
    bool DeleteSourceAfterSplit() override;
    bool DeletePiecesAfterJoin() override;
    uint8_t CipherChosen() override;
    std::string RecoveryPercentText() override;

private:
    bool OnInitDialog() override;
    bool OnNotifyFromControl(const NMHDR& header, LRESULT& result) override;
};
