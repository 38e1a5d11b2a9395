// The seam between the jobs and whatever front end runs them: the GUI over
// real controls, the command line over its arguments and the terminal, tests
// over scripted fakes. The jobs read their inputs through these views at the
// moments they need them and speak to the user only through them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Buttons and styles of a message box (values as the Win32 MB_* flags, so
// the GUI passes them straight through).
enum class Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

enum MessageStyle : unsigned {
    kStyleOk = 0x0,
    kStyleYesNo = 0x4,
    kIconError = 0x10,
    kIconWarning = 0x30,
    kIconInformation = 0x40,
};

class IPrompter {
public:
    virtual ~IPrompter() = default;
    // A modal message; returns the button pressed.
    virtual Answer Message(const std::string& text, const std::string& caption, unsigned style) = 0;
    // The password prompt: the accepted password (1..99 characters), or an
    // empty string when the user cancelled.
    virtual std::string AskPassword() = 0;
};

// The main window's progress bar and status line.
class IProgressView {
public:
    virtual ~IProgressView() = default;
    virtual void SetRange(uint32_t upper) = 0;  // range 0 .. upper
    virtual void SetPosition(uint32_t position) = 0;
    virtual void SetStatus(const std::string& text) = 0;
};

// Fields a job may ask its page to focus after an error.
enum class Field {
    Source,        // 1000
    Destination,   // 1001
    BaseName,      // 1002
    SizeOrCount,   // 1008
    Password,      // 1015
};

// The Options page.
class IOptionsView {
public:
    virtual ~IOptionsView() = default;
    virtual std::string BufferSizeText() = 0;
    virtual std::string RateText() = 0;
    virtual bool CrcChecksDisabled() = 0;
    virtual bool DeleteSourceAfterSplit() = 0;
    virtual bool DeletePiecesAfterJoin() = 0;
    virtual bool SimpleCipherChecked() = 0;    // radio 1006
    virtual bool BlowfishCipherChecked() = 0;  // radio 1007
};

// What every job page has: a running flag, a focus request, a button label.
class IJobPageView {
public:
    virtual ~IJobPageView() = default;
    virtual std::atomic<bool>& Running() = 0;
    virtual void FocusField(Field field) = 0;
    virtual void SetButtonText(const std::string& text) = 0;
};

// The Split page.
class ISplitPageView : public IJobPageView {
public:
    virtual bool BySize() = 0;                 // 1006 checked
    virtual std::string SizeOrCountText() = 0; // 1008
    virtual void ClearSizeOrCount() = 0;
    virtual bool UnitKb() = 0;                 // 1031 checked
    virtual bool Encrypt() = 0;                // 1014
    virtual std::string Password() = 0;        // 1015
    virtual std::string SourcePath() = 0;      // 1000
    virtual std::string DestinationFolder() = 0;  // 1001
    virtual std::string BaseName() = 0;        // 1002
    virtual bool Compress() = 0;               // 1050
    virtual bool SelfJoining() = 0;            // 1013
    virtual bool KeepExtension() = 0;          // 1049
};

// The Join page.
class IJoinPageView : public IJobPageView {
public:
    virtual std::string SourcePath() = 0;         // 1000
    virtual std::string DestinationFolder() = 0;  // 1001
    virtual void SetFileInformation(const std::string& text) = 0;  // 1044
};
