#include "tests/shellext/com_support.h"

#include <shlobj.h>

#include <cstring>

namespace {

TestPaths g_paths;

class RegKey {
public:
    RegKey(HKEY root, const std::string& path) {
        if (::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &m_key) != ERROR_SUCCESS) m_key = nullptr;
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    ~RegKey() {
        if (m_key != nullptr) ::RegCloseKey(m_key);
    }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

}  // namespace

const TestPaths& Paths() { return g_paths; }
void SetPaths(TestPaths paths) { g_paths = std::move(paths); }

std::string Narrow(const std::wstring& text) {
    int bytes = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), bytes, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

std::wstring Wide(const std::string& text) {
    int count = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<size_t>(count > 0 ? count : 1), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), count);
    out.resize(out.size() - 1);
    return out;
}

DWORD RunAndWait(const std::wstring& commandLine) {
    std::wstring line = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return ~0u;
    DWORD code = ~0u;
    if (::WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return code;
}

DWORD Regsvr32(bool unregister) {
    wchar_t system[MAX_PATH];
    ::GetSystemDirectoryW(system, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(system) + L"\\regsvr32.exe\" /s " + (unregister ? L"/u " : L"") + L"\"" +
                        Paths().dll + L"\"";
    return RunAndWait(line);
}

bool KeyExists(HKEY root, const std::string& path) { return RegKey(root, path).Get() != nullptr; }

std::optional<std::string> ReadString(HKEY root, const std::string& path, const char* valueName) {
    RegKey key(root, path);
    if (key.Get() == nullptr) return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExA(key.Get(), valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    std::string data(size, '\0');
    if (::RegQueryValueExA(key.Get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    data.resize(size);
    while (!data.empty() && data.back() == '\0') data.pop_back();
    return data;
}

DWORD SubkeyCount(HKEY root, const std::string& path) {
    RegKey key(root, path);
    DWORD count = 0;
    if (key.Get() == nullptr ||
        ::RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr) != ERROR_SUCCESS)
        return ~0u;
    return count;
}

DWORD ValueCount(HKEY root, const std::string& path) {
    RegKey key(root, path);
    DWORD count = 0;
    if (key.Get() == nullptr ||
        ::RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                           nullptr, nullptr) != ERROR_SUCCESS)
        return ~0u;
    return count;
}

// The object a handed-out medium names for its release.
class DropDataObject::MediumOwner final : public IUnknown {
public:
    explicit MediumOwner(int& released) : m_released(released) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (iid != IID_IUnknown) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        return S_OK;  // the handed-out reference stands for this one
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override {
        ++m_released;
        return 1;
    }

private:
    int& m_released;
};

DropDataObject::DropDataObject(std::vector<std::wstring> files, DropForm form)
    : m_files(std::move(files)), m_form(form), m_owner(std::make_unique<MediumOwner>(m_released)) {}

DropDataObject::~DropDataObject() {
    for (HGLOBAL memory : m_memory) ::GlobalFree(memory);
}

STDMETHODIMP DropDataObject::QueryInterface(REFIID iid, void** object) {
    if (iid == IID_IUnknown || iid == IID_IDataObject) {
        *object = static_cast<IDataObject*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Lives on the test's stack.
STDMETHODIMP_(ULONG) DropDataObject::AddRef() { return 2; }
STDMETHODIMP_(ULONG) DropDataObject::Release() { return 1; }

STDMETHODIMP DropDataObject::QueryGetData(FORMATETC* format) {
    if (m_form == DropForm::NoDropFormat || format->cfFormat != CF_HDROP) return DV_E_FORMATETC;
    return (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
}

STDMETHODIMP DropDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
    HRESULT usable = QueryGetData(format);
    if (FAILED(usable)) return usable;

    // DROPFILES, then each name with its terminator, then one more terminator.
    std::vector<BYTE> names;
    for (const auto& file : m_files) {
        if (m_form == DropForm::Wide) {
            const BYTE* bytes = reinterpret_cast<const BYTE*>(file.c_str());
            names.insert(names.end(), bytes, bytes + (file.size() + 1) * sizeof(wchar_t));
        } else {
            std::string narrow = Narrow(file);
            names.insert(names.end(), narrow.c_str(), narrow.c_str() + narrow.size() + 1);
        }
    }
    names.insert(names.end(), m_form == DropForm::Wide ? sizeof(wchar_t) : 1, 0);
    if (m_files.empty()) names.insert(names.end(), m_form == DropForm::Wide ? sizeof(wchar_t) : 1, 0);

    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size());
    if (memory == nullptr) return E_OUTOFMEMORY;
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = m_form == DropForm::Wide;
    std::memcpy(reinterpret_cast<BYTE*>(drop) + sizeof(DROPFILES), names.data(), names.size());
    ::GlobalUnlock(memory);
    m_memory.push_back(memory);

    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    medium->pUnkForRelease = m_owner.get();
    ++m_handedOut;
    return S_OK;
}
