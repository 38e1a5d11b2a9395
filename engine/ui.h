// The seam between the jobs and whatever front end runs them: the GUI over
// real controls, the command line over its arguments and the terminal, tests
// over scripted fakes. The jobs read their inputs through these views at the
// moments they need them and speak to the user only through them.
//
// Threads: a job runs on its worker thread, and every method below is called
// from that worker (the GUI marshals each call to its UI thread and waits).
// The only exception is the page's JobState, which the front end touches
// from its own thread: Begin() before it starts the worker, Stop() on the
// Stop button.
#pragma once

#include <cstdint>
#include <string>

#include "common/secret_string.h"
#include "engine/job_state.h"

// Buttons and styles of a message box (values as the Win32 MB_* flags, so
// the GUI passes them straight through).
enum class Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

enum MessageStyle : unsigned {
    kStyleOk = 0x0,
    kStyleYesNoCancel = 0x3,
    kStyleYesNo = 0x4,
    kIconError = 0x10,
    kIconQuestion = 0x20,
    kIconWarning = 0x30,
    kIconInformation = 0x40,
};

// How the password prompt ended.
enum class PasswordReply {
    Given,        // an accepted password (1..99 characters)
    Cancelled,    // the user cancelled
    Unavailable,  // there is nobody to ask; the prompter has said so
};

class IPrompter {
public:
    virtual ~IPrompter() = default;
    // A modal message owned by the job's page; returns the button pressed.
    virtual Answer Message(const std::string& text, const std::string& caption, unsigned style) = 0;
    // The same with a detail (a path, the system's reason) that a terminal
    // shows on a line of its own; a window's box keeps to the text.
    virtual Answer MessageWithDetail(const std::string& text, const std::string& detail, const std::string& caption,
                                     unsigned style) {
        (void)detail;
        return Message(text, caption, style);
    }
    // The password prompt. It applies the length rule of password_rule.h
    // itself (and stays open until the rule is met or the user cancels);
    // `password` is set only when the reply is Given.
    virtual PasswordReply AskPassword(SecretString& password) = 0;
};

// The main window's progress bar and status line.
class IProgressView {
public:
    virtual ~IProgressView() = default;
    virtual void SetRange(uint32_t upper) = 0;  // range 0 .. upper
    virtual void SetPosition(uint32_t position) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    // The bytes done (and in all: 0 for a stream) behind each position, for
    // a view that shows a rate of its own; the windows show none.
    virtual void SetBytes(uint64_t /*done*/, uint64_t /*total*/) {}
};

// Fields a job may ask its page to focus after an error. Each front end maps
// them to its own controls.
enum class Field { Source, Destination, BaseName, SizeOrCount, Password };

// The Options page.
class IOptionsView {
public:
    virtual ~IOptionsView() = default;
    virtual std::string BufferSizeText() = 0;
    virtual std::string RateText() = 0;
    virtual bool CrcChecksEnabled() = 0;
    virtual bool DeleteSourceAfterSplit() = 0;
    virtual bool DeletePiecesAfterJoin() = 0;
    // The cipher chosen, as the kind a record stores (common/ciphers.h).
    // The split applies it when it can write it, else the simple one (the
    // Blowfish choice: no split writes it).
    virtual uint8_t CipherChosen() = 0;
    // "Recovery data (%)": 0 (none) to 100; views without the field have none.
    virtual std::string RecoveryPercentText() { return "0"; }
    // True when the buffer size is nobody's choice (the command line without
    // --buffer-kb): a split then makes it smaller than a smaller piece rather
    // than refusing. The Options page's own number keeps its rule.
    virtual bool BufferFollowsPieceSize() { return false; }
};

// What every job page has: its job state, a focus request, a button label.
class IJobPageView {
public:
    virtual ~IJobPageView() = default;
    virtual JobState& Job() = 0;
    virtual void FocusField(Field field) = 0;
    virtual void SetButtonText(const std::string& text) = 0;
};

// The Split page.
class ISplitPageView : public IJobPageView {
public:
    virtual bool BySize() = 0;                 // "by size" rather than "by number"
    virtual std::string SizeOrCountText() = 0;
    virtual void ClearSizeOrCount() = 0;
    virtual bool UnitKb() = 0;                 // KB rather than MB
    virtual bool Encrypt() = 0;
    virtual SecretString Password() = 0;
    virtual std::string SourcePath() = 0;
    virtual std::string DestinationFolder() = 0;
    virtual std::string BaseName() = 0;
    virtual bool Compress() = 0;
    virtual bool SelfJoining() = 0;
    virtual bool KeepExtension() = 0;
};

// The Join page.
class IJoinPageView : public IJobPageView {
public:
    virtual std::string SourcePath() = 0;
    virtual std::string DestinationFolder() = 0;
    // Continue the partial output an interrupted join of this set left,
    // rather than refuse to start while it is there.
    virtual bool ResumeJoin() = 0;
    // When not resuming: ask whether to continue that join, start afresh
    // (removing it) or cancel, rather than refuse. A window asks; the
    // command line has its option.
    virtual bool AskAboutPartial() { return false; }
    // Whether a self-joining program counts as its set's first piece (the
    // command line's, so that a recipient without Windows can join it);
    // the windows keep to the record at a piece's start.
    virtual bool TakesSelfJoiningPrograms() { return false; }
    virtual void SetFileInformation(const std::string& text) = 0;
};
