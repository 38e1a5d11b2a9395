// A dialog built from a resource template, its messages handled by member
// functions. Modal (DialogBoxParam) or modeless (CreateDialogParam); the
// property page is the same window with a different way in.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace winui {

class Dialog {
public:
    explicit Dialog(int templateId);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs the dialog's own message loop until End(); returns End's result
    // (-1 when the dialog could not be created).
    INT_PTR RunModal(HWND owner = nullptr);
    // Creates the dialog modeless (a child when the template says so); the
    // owner's message loop serves it.
    HWND Create(HWND parent);

    // Ends a modal dialog with `result`; destroys a modeless one.
    void End(INT_PTR result);

    HWND Handle() const { return m_hwnd; }
    HWND Item(int id) const { return ::GetDlgItem(m_hwnd, id); }
    int TemplateId() const { return m_templateId; }

protected:
    // WM_INITDIALOG: true lets Windows focus the first tab stop; return
    // false after putting the focus somewhere yourself.
    virtual bool OnInitDialog() { return true; }
    // WM_COMMAND; true when handled. By default IDOK calls OnOk and IDCANCEL
    // (also Esc and the close box) OnCancel.
    virtual bool OnCommand(int id, int code, HWND control);
    virtual void OnOk() { End(IDOK); }
    virtual void OnCancel() { End(IDCANCEL); }
    // WM_NOTIFY; true when handled, `result` then goes back to the sender.
    virtual bool OnNotify(const NMHDR& header, LRESULT& result);
    // Any other message; true when handled, `result` is the dialog
    // procedure's return value.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);
    virtual void OnDestroy() {}
    // WM_DROPFILES, once AcceptDroppedFiles() has been called: the full
    // paths of the files dropped (on the window or any of its controls), in
    // UTF-8, in the order the drop lists them; never empty. The drop is
    // released when this returns.
    virtual void OnDropFiles(const std::vector<std::string>& paths);

    // Lets the file manager drop files on this window (DragAcceptFiles).
    void AcceptDroppedFiles();

    // For windows that enter through another door (property pages): ties
    // the window to this object. Called on WM_INITDIALOG.
    void Attach(HWND hwnd);
    // The messages of an attached window.
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    // The object tied to `hwnd`, or null.
    static Dialog* FromHandle(HWND hwnd);

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    int m_templateId;
    HWND m_hwnd = nullptr;
    bool m_modal = false;
};

// The instance whose resources the dialogs are built from (the program's).
HINSTANCE ResourceInstance();

}  // namespace winui
