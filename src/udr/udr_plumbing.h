// udr_plumbing.h - what a UDR routine of this project needs from the
// server's UDR interface besides its own computation: the items of its
// messages read from their metadata, NULL indicators, raising an error as
// the server's status, and the unload handshake with the UDR engine.  Used
// by the routines (tavUDR.cpp) and by the benchmark's UDR floor.
//
// Errors leave a routine only as the server's status: the routines use
// ThrowStatusWrapper, and the interface dispatchers of the server's headers
// catch every exception at the routine boundary and store it in the status
// the engine passed.
//
// Why not the macros of Firebird's firebird/UdrCppEngine.h (FB_UDR_BEGIN_FUNCTION
// and the rest): their factory's setup() rewrites the declaration's messages
// to the routine's own fixed message through the metadata builders, so that
// any declaration is adapted and the server converts to it, where a routine
// of this module reads the declared types as they are and refuses a
// declaration it cannot serve, with an error naming the argument and its
// type (Factory below).  And they register through objects constructed when
// the module is loaded, each allocating its registration node then, where
// this module's own code allocates nothing before a routine object is made:
// its factories are statics whose constructors (run at load, from the
// module's .init_array) only set their vtables, registered by the entry
// point (RegisterModule below).  The C++ runtime linked into the module
// allocates its emergency pool for exceptions at load, as every program
// that links it does.
#ifndef TAVUDF_UDR_PLUMBING_H
#define TAVUDF_UDR_PLUMBING_H

#include <firebird/Interface.h>

#include "sql_types.h"

#include <cstddef>
#include <cstring>

namespace tav {

typedef Firebird::ThrowStatusWrapper Status;

// ---------------------------------------------------------------------------
// Errors: each stores the status vector and throws it as the server's
// exception; the dispatcher of the calling interface method turns it back
// into the status.

[[noreturn]] inline void Raise(Status* status, const ISC_STATUS* vector) {
    throw Firebird::FbException(status, vector);
}

// isc_random with text: a declaration the routine cannot serve.
[[noreturn]] inline void RaiseText(Status* status, const char* text) {
    const ISC_STATUS vector[] = {isc_arg_gds, isc_random, isc_arg_string,
                                 reinterpret_cast<ISC_STATUS>(text), isc_arg_end};
    Raise(status, vector);
}

// An arithmetic exception (SQLSTATE 22000) with text.
[[noreturn]] inline void RaiseArithmetic(Status* status, const char* text) {
    const ISC_STATUS vector[] = {isc_arg_gds,    isc_arith_except, isc_arg_gds, isc_random,
                                 isc_arg_string, reinterpret_cast<ISC_STATUS>(text), isc_arg_end};
    Raise(status, vector);
}

// The server's string truncation error (SQLSTATE 22001) with text.
[[noreturn]] inline void RaiseTruncation(Status* status, const char* text) {
    const ISC_STATUS vector[] = {isc_arg_gds,    isc_arith_except, isc_arg_gds,
                                 isc_string_truncation, isc_arg_gds, isc_random,
                                 isc_arg_string, reinterpret_cast<ISC_STATUS>(text), isc_arg_end};
    Raise(status, vector);
}

// ---------------------------------------------------------------------------
// Interfaces and messages

// Releases a reference-counted interface at the end of a scope.
template <typename T>
class Released {
public:
    explicit Released(T* p) noexcept : p_(p) {}
    ~Released() {
        if (p_) p_->release();
    }
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;
    T* operator->() const noexcept { return p_; }
    T* get() const noexcept { return p_; }

private:
    T* p_;
};

// One item of a message, as its metadata describes it.
struct Field {
    unsigned type;        // SQL_* without the nullable bit
    int subType;          // of an integer: 1 NUMERIC, 2 DECIMAL
    int scale;
    unsigned length;      // bytes of the value (for VARCHAR, without the length word)
    unsigned charSet;
    unsigned offset;
    unsigned nullOffset;  // of the ISC_SHORT null indicator
};

inline Field ReadField(Status* status, Firebird::IMessageMetadata* meta, unsigned index) {
    Field f;
    f.type = meta->getType(status, index) & ~1u;
    f.subType = meta->getSubType(status, index);
    f.scale = meta->getScale(status, index);
    f.length = meta->getLength(status, index);
    f.charSet = meta->getCharSet(status, index);
    f.offset = meta->getOffset(status, index);
    f.nullOffset = meta->getNullOffset(status, index);
    return f;
}

inline bool IsNull(const unsigned char* message, const Field& f) noexcept {
    ISC_SHORT indicator;
    std::memcpy(&indicator, message + f.nullOffset, sizeof indicator);
    return indicator != 0;
}

inline void SetNull(unsigned char* message, const Field& f, bool null) noexcept {
    const ISC_SHORT indicator = null ? -1 : 0;
    std::memcpy(message + f.nullOffset, &indicator, sizeof indicator);
}

// ---------------------------------------------------------------------------
// The unload handshake.  The engine passes the address of its flag, which
// the module sets when it is unloaded first; the module returns the address
// of its own, which the engine sets when it goes first (and the engine's
// flag must then no longer be touched).  One static UnloadDetector per
// module, made by RegisterModule.

class UnloadDetector {
public:
    explicit UnloadDetector(FB_BOOLEAN* theirs) noexcept : theirs_(theirs) {}
    ~UnloadDetector() {
        if (!mine_) *theirs_ = FB_TRUE;
    }
    UnloadDetector(const UnloadDetector&) = delete;
    UnloadDetector& operator=(const UnloadDetector&) = delete;
    FB_BOOLEAN* Mine() noexcept { return &mine_; }

private:
    FB_BOOLEAN mine_ = FB_FALSE;
    FB_BOOLEAN* theirs_;
};

// ---------------------------------------------------------------------------
// Factories and the module's entry point

// The factory of routine class R, one static instance per entry name.  R is
// built from (status, context, metadata) and raises, from its constructor,
// the error of a declaration it cannot serve.  setup() is called when the
// routine is declared (CREATE FUNCTION) and whenever the server loads it:
// building an R there refuses such a declaration at that point, before any
// statement runs.  The messages stay as declared.
template <typename R>
class Factory final : public Firebird::IUdrFunctionFactoryImpl<Factory<R>, Status> {
public:
    void dispose() override {}  // static: nothing to free

    void setup(Status* status, Firebird::IExternalContext* context,
               Firebird::IRoutineMetadata* metadata, Firebird::IMetadataBuilder*,
               Firebird::IMetadataBuilder*) override {
        const R check(status, context, metadata);
    }

    Firebird::IExternalFunction* newItem(Status* status, Firebird::IExternalContext* context,
                                         Firebird::IRoutineMetadata* metadata) override {
        return new R(status, context, metadata);
    }
};

struct Registration {
    const char* name;
    Firebird::IUdrFunctionFactory* factory;
};

// The body of a module's entry point: registers each {name, factory} pair
// with the UDR engine, stopping at the first failure (left in status), and
// returns the module's unload flag.  The UnloadDetector is this function's
// static: one per module, since every module compiles this header with
// hidden visibility.
template <std::size_t N>
FB_BOOLEAN* RegisterModule(Firebird::IStatus* status, FB_BOOLEAN* theirUnloadFlag,
                           Firebird::IUdrPlugin* udrPlugin,
                           const Registration (&functions)[N]) noexcept {
    Firebird::CheckStatusWrapper wrapper(status);
    for (const Registration& r : functions) {
        udrPlugin->registerFunction(&wrapper, r.name, r.factory);
        if (wrapper.getState() & Firebird::IStatus::STATE_ERRORS) break;
    }
    static UnloadDetector unloadDetector(theirUnloadFlag);
    return unloadDetector.Mine();
}

}  // namespace tav

#endif  // TAVUDF_UDR_PLUMBING_H
