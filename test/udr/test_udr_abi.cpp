// How the server and the module call each other on 32-bit Windows, as the
// server's interface headers fix it, stated to the compiler of this target.
//
// Every call between them goes through an interface table (a VTable struct
// of function pointers, the same for C++ and Pascal plugins) or through the
// one exported entry point.  Interface.h declares the table entries and the
// dispatchers that a module's implementations put in them as CLOOP_CARG,
// which it defines as __cdecl on Windows (check_cloop_cdecl.cmake reads the
// headers for every entry); the entry point firebird_udr_plugin has no
// convention of its own, so it has the compiler's default, cdecl, as a
// server built with another compiler calls it.  On 32-bit x86, cdecl (the
// caller removes the arguments) and stdcall (the callee does) are distinct
// function types to the compiler, so the assertions below would fail to
// compile against headers of another convention.  On 64-bit targets there is
// one convention and they hold trivially.
#include <firebird/Interface.h>

#include <gtest/gtest.h>

#include <type_traits>

namespace {

using namespace Firebird;

#ifdef _WIN32
#define TAV_CDECL __cdecl
#define TAV_STDCALL __stdcall
#else
#define TAV_CDECL
#define TAV_STDCALL
#endif
#if defined(_WIN32) && defined(__i386__)
#define TAV_DISTINCT_CONVENTIONS 1
#else
#define TAV_DISTINCT_CONVENTIONS 0
#endif

template <typename T>
struct IsCdeclPointer : std::false_type {};
template <typename R, typename... A>
struct IsCdeclPointer<R(TAV_CDECL*)(A...) noexcept> : std::true_type {};
template <typename R, typename... A>
struct IsCdeclPointer<R(TAV_CDECL*)(A...)> : std::true_type {};

// The trait tells the conventions apart where they differ.
static_assert(IsCdeclPointer<void (TAV_CDECL*)(int)>::value, "");
static_assert(IsCdeclPointer<void (*)(int)>::value, "the default convention is cdecl");
static_assert(IsCdeclPointer<void (TAV_STDCALL*)(int)>::value != TAV_DISTINCT_CONVENTIONS,
              "stdcall is told apart from cdecl on 32-bit Windows");

#define TAV_CDECL_ENTRY(Interface, member)                                                     \
    static_assert(IsCdeclPointer<decltype(Interface::VTable::member)>::value,                  \
                  #Interface "::" #member " is called with the C calling convention")

// Implemented by the module, called by the server.
TAV_CDECL_ENTRY(IDisposable, dispose);
TAV_CDECL_ENTRY(IExternalFunction, getCharSet);
TAV_CDECL_ENTRY(IExternalFunction, execute);
TAV_CDECL_ENTRY(IUdrFunctionFactory, setup);
TAV_CDECL_ENTRY(IUdrFunctionFactory, newItem);
// Implemented by the server, called by the module.
TAV_CDECL_ENTRY(IReferenceCounted, addRef);
TAV_CDECL_ENTRY(IReferenceCounted, release);
TAV_CDECL_ENTRY(IUdrPlugin, registerFunction);
TAV_CDECL_ENTRY(IStatus, getState);
TAV_CDECL_ENTRY(IStatus, setErrors2);
TAV_CDECL_ENTRY(IStatus, getErrors);
TAV_CDECL_ENTRY(IRoutineMetadata, getName);
TAV_CDECL_ENTRY(IRoutineMetadata, getPackage);
TAV_CDECL_ENTRY(IRoutineMetadata, getInputMetadata);
TAV_CDECL_ENTRY(IRoutineMetadata, getOutputMetadata);
TAV_CDECL_ENTRY(IMessageMetadata, getCount);
TAV_CDECL_ENTRY(IMessageMetadata, getType);
TAV_CDECL_ENTRY(IMessageMetadata, getSubType);
TAV_CDECL_ENTRY(IMessageMetadata, getScale);
TAV_CDECL_ENTRY(IMessageMetadata, getLength);
TAV_CDECL_ENTRY(IMessageMetadata, getCharSet);
TAV_CDECL_ENTRY(IMessageMetadata, getOffset);
TAV_CDECL_ENTRY(IMessageMetadata, getNullOffset);
TAV_CDECL_ENTRY(IExternalContext, getMaster);
TAV_CDECL_ENTRY(IExternalContext, getAttachment);
TAV_CDECL_ENTRY(IExternalContext, getTransaction);
TAV_CDECL_ENTRY(IMaster, getStatus);
TAV_CDECL_ENTRY(IAttachment, createBlob);
TAV_CDECL_ENTRY(IBlob, putSegment);
TAV_CDECL_ENTRY(IBlob, close);

// The entry point as the module defines it (tavUDR.cpp: no convention named).
typedef FB_BOOLEAN* EntryPoint(IStatus*, FB_BOOLEAN*, IUdrPlugin*);
static_assert(IsCdeclPointer<EntryPoint*>::value, "firebird_udr_plugin is cdecl");

// The tables the module builds hold the headers' dispatchers, which are
// cdecl too: those of a routine like the module's.
class Routine final : public IExternalFunctionImpl<Routine, ThrowStatusWrapper> {
public:
    void dispose() override {}
    void getCharSet(ThrowStatusWrapper*, IExternalContext*, char*, unsigned) override {}
    void execute(ThrowStatusWrapper*, IExternalContext*, void*, void*) override {}
};
static_assert(IsCdeclPointer<decltype(&Routine::cloopexecuteDispatcher)>::value, "");
static_assert(IsCdeclPointer<decltype(&Routine::cloopgetCharSetDispatcher)>::value, "");
static_assert(IsCdeclPointer<decltype(&Routine::cloopdisposeDispatcher)>::value, "");

TEST(UdrAbi, InterfaceTablesUseTheCCallingConvention) {
    // The assertions above are the test; this records for which target.
    RecordProperty("distinct_conventions", TAV_DISTINCT_CONVENTIONS);
    SUCCEED();
}

}  // namespace
