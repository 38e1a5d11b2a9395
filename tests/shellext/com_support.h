// Helpers of the COM test program: where the DLL and the recorder are, a
// small interface pointer, registry reads, running a program, and a data
// object that offers a file drop.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Set by main from the command line: Windows paths.
struct TestPaths {
    std::wstring dll;       // KMRExtension.dll, in a folder whose name has a blank
    std::wstring recorder;  // the argument recorder, started in place of the program
    std::wstring records;   // the folder the recorder writes into
};
const TestPaths& Paths();
void SetPaths(TestPaths paths);

template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { Reset(); }
    void Reset() {
        if (m_p != nullptr) m_p->Release();
        m_p = nullptr;
    }
    T** Out() {
        Reset();
        return &m_p;
    }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }
    T* operator->() const { return m_p; }
    T* Get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

std::string Narrow(const std::wstring& text);  // ANSI code page
std::wstring Wide(const std::string& text);

// Exit code of the program, or ~0u when it could not be started or did not
// end within two minutes.
DWORD RunAndWait(const std::wstring& commandLine);
DWORD Regsvr32(bool unregister);

bool KeyExists(HKEY root, const std::string& path);
// A REG_SZ value (nullopt when the key or value is missing or of another type).
std::optional<std::string> ReadString(HKEY root, const std::string& path, const char* valueName);
DWORD SubkeyCount(HKEY root, const std::string& path);
DWORD ValueCount(HKEY root, const std::string& path);

enum class DropForm { Narrow, Wide, NoDropFormat };

// Offers CF_HDROP in global memory with the given files. The medium it hands
// out names this object as the one to release it, so the test can tell that
// every medium was given back.
class DropDataObject final : public IDataObject {
public:
    DropDataObject(std::vector<std::wstring> files, DropForm form);
    ~DropDataObject();
    DropDataObject(const DropDataObject&) = delete;
    DropDataObject& operator=(const DropDataObject&) = delete;

    int MediaHandedOut() const { return m_handedOut; }
    int MediaReleased() const { return m_released; }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override;
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC* format) override;
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        if (out != nullptr) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    class MediumOwner;
    std::vector<std::wstring> m_files;
    DropForm m_form;
    int m_handedOut = 0;
    int m_released = 0;
    std::unique_ptr<MediumOwner> m_owner;
    std::vector<HGLOBAL> m_memory;
};
