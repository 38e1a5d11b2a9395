// Registration through regsvr32, read back through the registry API; the
// type library by its GUID; the classes created by CLSID.
#include <windows.h>
#include <oleauto.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "shellext/guids.h"
#include "tests/shellext/com_support.h"

namespace {

// Written out here rather than taken from the DLL's header: installed copies
// depend on them, so a change must fail this test.
#define APPID "{9AB89D65-E54C-45BB-80BF-56740FF08A27}"
#define JOIN "{8BAB8DA2-479E-474E-B0A8-7E977C9E2552}"
#define SPLIT "{5491E9FB-0DFC-4E55-9087-15136F004A66}"
#define TYPELIB "{44BEA806-7139-4DC4-9DEC-D9A803F3B4DE}"
#define JOIN_IID "{DE36E800-927F-40E1-B981-F6E4F6CFD275}"
#define SPLIT_IID "{08619F42-86F1-42F7-A225-E0E3AA88DF08}"

const char kModule[] = "<module>";  // the DLL's own path
const char kKeyOnly[] = "<key>";    // an empty key: no values, no subkeys

struct Entry {
    const char* key;    // under HKEY_CLASSES_ROOT
    const char* value;  // nullptr: the default value
    const char* data;
};

const Entry kEntries[] = {
    {"AppID\\" APPID, nullptr, "KMRExtension"},
    {"AppID\\KMRExtension.DLL", "AppID", APPID},

    {"KMRExtensionLib.KMRJoinShellExtension.1", nullptr, "KMRJoinExtension Class"},
    {"KMRExtensionLib.KMRJoinShellExtension.1\\CLSID", nullptr, JOIN},
    {"KMRExtensionLib.KMRJoinShellExtension", nullptr, "KMRJoinExtension Class"},
    {"KMRExtensionLib.KMRJoinShellExtension\\CLSID", nullptr, JOIN},
    {"KMRExtensionLib.KMRJoinShellExtension\\CurVer", nullptr, "KMRExtensionLib.KMRJoinShellExtension.1"},
    {"CLSID\\" JOIN, nullptr, "KMRJoinExtension Class"},
    {"CLSID\\" JOIN "\\ProgID", nullptr, "KMRExtensionLib.KMRJoinExtension.1"},
    {"CLSID\\" JOIN "\\VersionIndependentProgID", nullptr, "KMRExtensionLib.KMRJoinShellExtension"},
    {"CLSID\\" JOIN "\\Programmable", nullptr, kKeyOnly},
    {"CLSID\\" JOIN "\\InprocServer32", nullptr, kModule},
    {"CLSID\\" JOIN "\\InprocServer32", "ThreadingModel", "Apartment"},
    {"CLSID\\" JOIN, "AppID", APPID},
    {"CLSID\\" JOIN "\\TypeLib", nullptr, TYPELIB},

    {"KMRExtensionLib.KMRSplitShellExtension.1", nullptr, "KMRSplitExtension Class"},
    {"KMRExtensionLib.KMRSplitShellExtension.1\\CLSID", nullptr, SPLIT},
    {"KMRExtensionLib.KMRSplitShellExtension", nullptr, "KMRSplitExtension Class"},
    {"KMRExtensionLib.KMRSplitShellExtension\\CLSID", nullptr, SPLIT},
    {"KMRExtensionLib.KMRSplitShellExtension\\CurVer", nullptr, "KMRExtensionLib.KMRSplitShellExtension.1"},
    {"CLSID\\" SPLIT, nullptr, "KMRSplitExtension Class"},
    {"CLSID\\" SPLIT "\\ProgID", nullptr, "KMRExtensionLib.KMRExtension.1"},
    {"CLSID\\" SPLIT "\\VersionIndependentProgID", nullptr, "KMRExtensionLib.KMRSplitShellExtension"},
    {"CLSID\\" SPLIT "\\Programmable", nullptr, kKeyOnly},
    {"CLSID\\" SPLIT "\\InprocServer32", nullptr, kModule},
    {"CLSID\\" SPLIT "\\InprocServer32", "ThreadingModel", "Apartment"},
    {"CLSID\\" SPLIT, "AppID", APPID},
    {"CLSID\\" SPLIT "\\TypeLib", nullptr, TYPELIB},

    // Written by the type library's registration.
    {"TypeLib\\" TYPELIB "\\1.0", nullptr, "KMR Join 1.0 Type Library"},
    {"TypeLib\\" TYPELIB "\\1.0\\0\\win64", nullptr, kModule},
    {"Interface\\" JOIN_IID "\\TypeLib", nullptr, TYPELIB},
    {"Interface\\" SPLIT_IID "\\TypeLib", nullptr, TYPELIB},
};

// Keys that unregistration removes whole.
const char* const kOwnKeys[] = {
    "AppID\\" APPID,
    "AppID\\KMRExtension.DLL",
    "KMRExtensionLib.KMRJoinShellExtension.1",
    "KMRExtensionLib.KMRJoinShellExtension",
    "CLSID\\" JOIN,
    "KMRExtensionLib.KMRSplitShellExtension.1",
    "KMRExtensionLib.KMRSplitShellExtension",
    "CLSID\\" SPLIT,
    "TypeLib\\" TYPELIB,
    "Interface\\" JOIN_IID,
    "Interface\\" SPLIT_IID,
};

// The type library's registration may write the path in its long form.
std::string WithoutLongPrefix(std::string path) { return path.rfind("\\\\?\\", 0) == 0 ? path.substr(4) : path; }

void ExpectEveryEntry() {
    const std::string module = Narrow(Paths().dll);
    for (const Entry& entry : kEntries) {
        SCOPED_TRACE(std::string(entry.key) + " : " + (entry.value ? entry.value : "(default)"));
        if (entry.data == kKeyOnly) {
            EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, entry.key));
            EXPECT_EQ(ValueCount(HKEY_CLASSES_ROOT, entry.key), 0u);
            EXPECT_EQ(SubkeyCount(HKEY_CLASSES_ROOT, entry.key), 0u);
            continue;
        }
        auto data = ReadString(HKEY_CLASSES_ROOT, entry.key, entry.value);
        ASSERT_TRUE(data.has_value());
        if (entry.data == kModule)
            EXPECT_EQ(::lstrcmpiA(WithoutLongPrefix(*data).c_str(), module.c_str()), 0) << *data;
        else
            EXPECT_EQ(*data, entry.data);
    }
}

TEST(Registration, GuidsAreTheFixedOnes) {
    const struct {
        const GUID& guid;
        const char* text;
    } guids[] = {{kAppId, APPID},
                 {kClsidJoinExtension, JOIN},
                 {kClsidSplitExtension, SPLIT},
                 {kTypeLibId, TYPELIB},
                 {kIidJoinShellExtension, JOIN_IID},
                 {kIidSplitShellExtension, SPLIT_IID}};
    for (const auto& g : guids) {
        wchar_t text[40];
        ASSERT_GT(::StringFromGUID2(g.guid, text, 40), 0);
        EXPECT_EQ(Narrow(text), g.text);
    }
}

TEST(Registration, WritesEveryKeyAndValue) { ExpectEveryEntry(); }

TEST(Registration, ForcedKeysAreReplacedWhole) {
    // Leftovers of another registration under the forced keys.
    const char* const forced[] = {"CLSID\\" JOIN, "CLSID\\" JOIN "\\Programmable", "CLSID\\" SPLIT,
                                  "CLSID\\" SPLIT "\\Programmable"};
    for (const char* key : forced) {
        HKEY stray = nullptr;
        ASSERT_EQ(::RegCreateKeyExA(HKEY_CLASSES_ROOT, (std::string(key) + "\\Stray").c_str(), 0, nullptr, 0,
                                    KEY_ALL_ACCESS, nullptr, &stray, nullptr),
                  ERROR_SUCCESS);
        ::RegCloseKey(stray);
        HKEY opened = nullptr;
        ASSERT_EQ(::RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_ALL_ACCESS, &opened), ERROR_SUCCESS);
        ASSERT_EQ(::RegSetValueExA(opened, "StrayValue", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2),
                  ERROR_SUCCESS);
        ::RegCloseKey(opened);
    }
    ASSERT_EQ(Regsvr32(false), 0u);
    for (const char* key : forced) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, std::string(key) + "\\Stray"));
        EXPECT_FALSE(ReadString(HKEY_CLASSES_ROOT, key, "StrayValue").has_value());
    }
    ExpectEveryEntry();
}

TEST(Registration, UnregisteringRemovesEverythingButTheParents) {
    const DWORD clsids = SubkeyCount(HKEY_CLASSES_ROOT, "CLSID");
    const DWORD appIds = SubkeyCount(HKEY_CLASSES_ROOT, "AppID");
    ASSERT_NE(clsids, ~0u);
    ASSERT_NE(appIds, ~0u);

    ASSERT_EQ(Regsvr32(true), 0u);
    for (const char* key : kOwnKeys) EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, key)) << key;
    EXPECT_EQ(SubkeyCount(HKEY_CLASSES_ROOT, "CLSID"), clsids - 2);
    EXPECT_EQ(SubkeyCount(HKEY_CLASSES_ROOT, "AppID"), appIds - 2);
    ITypeLib* library = nullptr;
    EXPECT_TRUE(FAILED(::LoadRegTypeLib(kTypeLibId, 1, 0, LOCALE_NEUTRAL, &library)));
    if (library != nullptr) library->Release();

    // Removing what is not there is no failure; registering again restores it.
    EXPECT_EQ(Regsvr32(true), 0u);
    ASSERT_EQ(Regsvr32(false), 0u);
    ExpectEveryEntry();
    EXPECT_EQ(SubkeyCount(HKEY_CLASSES_ROOT, "CLSID"), clsids);
}

struct TypeLibClass {
    const CLSID& clsid;
    const IID& iid;
    const wchar_t* className;
    const wchar_t* classHelp;
    const wchar_t* interfaceName;
    const wchar_t* interfaceHelp;
};

const TypeLibClass kTypeLibClasses[] = {
    {kClsidJoinExtension, kIidJoinShellExtension, L"KMRJoinExtension", L"KMRJoinExtension Class",
     L"IKMRJoinShellExtension", L"IKMRJoinShellExtension Interface"},
    {kClsidSplitExtension, kIidSplitShellExtension, L"KMRSplitExtension", L"KMRSplitExtension Class",
     L"IKMRSplitShellExtension", L"IKMRSplitShellExtension Interface"},
};

std::wstring Take(BSTR text) {
    std::wstring out = text != nullptr ? text : L"";
    ::SysFreeString(text);
    return out;
}

TEST(TypeLibrary, LoadsByItsGuidWithBothClassesAndDualInterfaces) {
    ComPtr<ITypeLib> library;
    ASSERT_EQ(::LoadRegTypeLib(kTypeLibId, 1, 0, LOCALE_NEUTRAL, library.Out()), S_OK);
    BSTR name = nullptr, help = nullptr;
    ASSERT_EQ(library->GetDocumentation(-1, &name, &help, nullptr, nullptr), S_OK);
    EXPECT_EQ(Take(name), L"KMRExtensionLib");
    EXPECT_EQ(Take(help), L"KMR Join 1.0 Type Library");
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->wMajorVerNum, 1);
    EXPECT_EQ(attributes->wMinorVerNum, 0);
    library->ReleaseTLibAttr(attributes);

    for (const auto& expected : kTypeLibClasses) {
        SCOPED_TRACE(Narrow(expected.className));
        ComPtr<ITypeInfo> coclass;
        ASSERT_EQ(library->GetTypeInfoOfGuid(expected.clsid, coclass.Out()), S_OK);
        ASSERT_EQ(coclass->GetDocumentation(MEMBERID_NIL, &name, &help, nullptr, nullptr), S_OK);
        EXPECT_EQ(Take(name), expected.className);
        EXPECT_EQ(Take(help), expected.classHelp);
        TYPEATTR* type = nullptr;
        ASSERT_EQ(coclass->GetTypeAttr(&type), S_OK);
        EXPECT_EQ(type->typekind, TKIND_COCLASS);
        EXPECT_EQ(type->cImplTypes, 1);
        coclass->ReleaseTypeAttr(type);
        INT implFlags = 0;
        ASSERT_EQ(coclass->GetImplTypeFlags(0, &implFlags), S_OK);
        EXPECT_TRUE(implFlags & IMPLTYPEFLAG_FDEFAULT);
        HREFTYPE reference = 0;
        ASSERT_EQ(coclass->GetRefTypeOfImplType(0, &reference), S_OK);
        ComPtr<ITypeInfo> interfaceInfo;
        ASSERT_EQ(coclass->GetRefTypeInfo(reference, interfaceInfo.Out()), S_OK);
        ASSERT_EQ(interfaceInfo->GetDocumentation(MEMBERID_NIL, &name, &help, nullptr, nullptr), S_OK);
        EXPECT_EQ(Take(name), expected.interfaceName);
        EXPECT_EQ(Take(help), expected.interfaceHelp);
        ASSERT_EQ(interfaceInfo->GetTypeAttr(&type), S_OK);
        EXPECT_TRUE(::IsEqualGUID(type->guid, expected.iid));
        EXPECT_TRUE(type->wTypeFlags & TYPEFLAG_FDUAL);
        interfaceInfo->ReleaseTypeAttr(type);

        // The interface side: derived from IDispatch, no methods of its own.
        HREFTYPE interfaceSide = 0;
        ASSERT_EQ(interfaceInfo->GetRefTypeOfImplType(static_cast<UINT>(-1), &interfaceSide), S_OK);
        ComPtr<ITypeInfo> vtable;
        ASSERT_EQ(interfaceInfo->GetRefTypeInfo(interfaceSide, vtable.Out()), S_OK);
        ASSERT_EQ(vtable->GetTypeAttr(&type), S_OK);
        EXPECT_EQ(type->typekind, TKIND_INTERFACE);
        EXPECT_EQ(type->cFuncs, 0);
        EXPECT_EQ(type->cImplTypes, 1);
        vtable->ReleaseTypeAttr(type);
        HREFTYPE base = 0;
        ASSERT_EQ(vtable->GetRefTypeOfImplType(0, &base), S_OK);
        ComPtr<ITypeInfo> baseInfo;
        ASSERT_EQ(vtable->GetRefTypeInfo(base, baseInfo.Out()), S_OK);
        ASSERT_EQ(baseInfo->GetTypeAttr(&type), S_OK);
        EXPECT_TRUE(::IsEqualGUID(type->guid, IID_IDispatch));
        baseInfo->ReleaseTypeAttr(type);
    }
}

TEST(Creation, BothClassesByClsidWithEveryInterface) {
    for (const auto& expected : kTypeLibClasses) {
        SCOPED_TRACE(Narrow(expected.className));
        ComPtr<IUnknown> object;
        ASSERT_EQ(::CoCreateInstance(expected.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid()),
                  S_OK);
        ComPtr<IShellExtInit> init;
        ComPtr<IContextMenu> menu;
        ComPtr<IDispatch> dispatch;
        ComPtr<IDispatch> own;
        EXPECT_EQ(object->QueryInterface(IID_IShellExtInit, init.OutVoid()), S_OK);
        EXPECT_EQ(object->QueryInterface(IID_IContextMenu, menu.OutVoid()), S_OK);
        EXPECT_EQ(object->QueryInterface(IID_IDispatch, dispatch.OutVoid()), S_OK);
        EXPECT_EQ(object->QueryInterface(expected.iid, own.OutVoid()), S_OK);
        ComPtr<IUnknown> other;
        EXPECT_EQ(object->QueryInterface(IID_IClassFactory, other.OutVoid()), E_NOINTERFACE);
        EXPECT_EQ(other.Get(), nullptr);
        // One identity whatever interface it is reached through.
        ComPtr<IUnknown> identity;
        ASSERT_EQ(menu->QueryInterface(IID_IUnknown, identity.OutVoid()), S_OK);
        EXPECT_EQ(identity.Get(), object.Get());

        // The dual interface is served from the type library.
        UINT count = 0;
        EXPECT_EQ(own->GetTypeInfoCount(&count), S_OK);
        EXPECT_EQ(count, 1u);
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(own->GetTypeInfo(0, LOCALE_NEUTRAL, info.Out()), S_OK);
        TYPEATTR* type = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&type), S_OK);
        EXPECT_TRUE(::IsEqualGUID(type->guid, expected.iid));
        info->ReleaseTypeAttr(type);
        ComPtr<ITypeInfo> none;
        EXPECT_EQ(own->GetTypeInfo(1, LOCALE_NEUTRAL, none.Out()), DISP_E_BADINDEX);
        wchar_t nameText[] = L"Split";
        LPOLESTR names[] = {nameText};
        DISPID id = 0;
        EXPECT_EQ(own->GetIDsOfNames(IID_NULL, names, 1, LOCALE_NEUTRAL, &id), DISP_E_UNKNOWNNAME);
    }
    ComPtr<IUnknown> unknown;
    const CLSID notOurs = {0x1d0e2b7a, 0x5c3f, 0x4a61, {0x9b, 0x1e, 0x27, 0x34, 0x45, 0x56, 0x67, 0x78}};
    EXPECT_EQ(::CoCreateInstance(notOurs, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, unknown.OutVoid()),
              REGDB_E_CLASSNOTREG);
}

// The exports, called directly in the DLL that COM loaded.
class Exports : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps the DLL loaded while its functions are called.
        m_module = ::LoadLibraryW(Paths().dll.c_str());
        ASSERT_NE(m_module, nullptr);
        m_getClassObject = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(::GetProcAddress(m_module, "DllGetClassObject")));
        m_canUnloadNow = reinterpret_cast<CanUnloadNow>(reinterpret_cast<void*>(::GetProcAddress(m_module, "DllCanUnloadNow")));
        ASSERT_NE(m_getClassObject, nullptr);
        ASSERT_NE(m_canUnloadNow, nullptr);
    }
    void TearDown() override {
        if (m_module != nullptr) ::FreeLibrary(m_module);
    }

    using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    using CanUnloadNow = HRESULT(WINAPI*)();
    HMODULE m_module = nullptr;
    GetClassObject m_getClassObject = nullptr;
    CanUnloadNow m_canUnloadNow = nullptr;
};

TEST_F(Exports, ClassObjectsForTheTwoClassesOnly) {
    ComPtr<IClassFactory> join, again, split;
    ASSERT_EQ(m_getClassObject(kClsidJoinExtension, IID_IClassFactory, join.OutVoid()), S_OK);
    ASSERT_EQ(m_getClassObject(kClsidJoinExtension, IID_IClassFactory, again.OutVoid()), S_OK);
    EXPECT_EQ(join.Get(), again.Get());  // made once, then reused
    ASSERT_EQ(m_getClassObject(kClsidSplitExtension, IID_IClassFactory, split.OutVoid()), S_OK);
    EXPECT_NE(join.Get(), split.Get());

    ComPtr<IUnknown> none;
    EXPECT_EQ(m_getClassObject(IID_IDispatch, IID_IClassFactory, none.OutVoid()), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_EQ(m_getClassObject(kClsidJoinExtension, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(m_getClassObject(kClsidJoinExtension, IID_IContextMenu, none.OutVoid()), E_NOINTERFACE);

    ComPtr<IUnknown> object;
    ComPtr<IUnknown> outer;
    ASSERT_EQ(split->CreateInstance(nullptr, IID_IUnknown, outer.OutVoid()), S_OK);
    EXPECT_EQ(split->CreateInstance(outer.Get(), IID_IUnknown, object.OutVoid()), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(split->CreateInstance(nullptr, IID_IClassFactory, object.OutVoid()), E_NOINTERFACE);
    EXPECT_EQ(object.Get(), nullptr);
}

TEST_F(Exports, CanUnloadOnlyWithoutObjectsAndLocks) {
    ASSERT_EQ(m_canUnloadNow(), S_OK);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(m_getClassObject(kClsidSplitExtension, IID_IClassFactory, factory.OutVoid()), S_OK);
    ComPtr<IContextMenu> first, second;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, first.OutVoid()), S_OK);
    ASSERT_EQ(::CoCreateInstance(kClsidJoinExtension, nullptr, CLSCTX_INPROC_SERVER, IID_IContextMenu,
                                 second.OutVoid()),
              S_OK);
    EXPECT_EQ(m_canUnloadNow(), S_FALSE);
    first.Reset();
    EXPECT_EQ(m_canUnloadNow(), S_FALSE);
    second.Reset();
    EXPECT_EQ(m_canUnloadNow(), S_OK);

    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(m_canUnloadNow(), S_FALSE);
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(m_canUnloadNow(), S_OK);
}

}  // namespace
