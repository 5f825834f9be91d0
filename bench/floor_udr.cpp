// benchfloorudr - the cheapest UDR routines the server can call, one for each
// kind of result of tavUDR's routines.  Each does the least its result
// allows, so a query through one of them costs what the UDR engine's call
// machinery costs: the floor that a tavUDR routine is measured against, as
// benchfloor is for the legacy functions.  Built for the benchmarks only;
// never installed.
//
//   EXTERNAL NAME 'benchfloorudr!Constant'  DOUBLE PRECISION result: 1
//   EXTERNAL NAME 'benchfloorudr!Identity'  the first argument, as it came
//                                           (result of the same type)
//   EXTERNAL NAME 'benchfloorudr!Empty'     VARCHAR result: ''
//   EXTERNAL NAME 'benchfloorudr!Blob'      BLOB result: an empty blob,
//                                           created and closed
#include <firebird/Interface.h>

#include <cstring>

#include "udr_unload.h"

using namespace Firebird;
using tavudr::UnloadDetector;

namespace {

typedef ThrowStatusWrapper Status;

enum class Kind { Constant, Identity, Empty, Blob };

[[noreturn]] void Refuse(Status* status, const char* text) {
    const ISC_STATUS vector[] = {isc_arg_gds, isc_random, isc_arg_string,
                                 reinterpret_cast<ISC_STATUS>(text), isc_arg_end};
    throw FbException(status, vector);
}

struct Item {
    unsigned type = 0, length = 0, offset = 0, nullOffset = 0;
};

Item ReadItem(Status* status, IMessageMetadata* meta, unsigned index) {
    Item i;
    i.type = meta->getType(status, index) & ~1u;
    i.length = meta->getLength(status, index);
    i.offset = meta->getOffset(status, index);
    i.nullOffset = meta->getNullOffset(status, index);
    return i;
}

void SetNull(unsigned char* message, const Item& i, bool null) noexcept {
    const ISC_SHORT indicator = null ? -1 : 0;
    std::memcpy(message + i.nullOffset, &indicator, sizeof indicator);
}

class Floor final : public IExternalFunctionImpl<Floor, Status> {
public:
    Floor(Status* status, IRoutineMetadata* metadata, Kind kind) : kind_(kind) {
        IMessageMetadata* in = metadata->getInputMetadata(status);
        IMessageMetadata* out = metadata->getOutputMetadata(status);
        const bool hasArgument = in->getCount(status) > 0;
        if (hasArgument) in_ = ReadItem(status, in, 0);
        out_ = ReadItem(status, out, 0);
        in->release();
        out->release();
        const bool fits = kind == Kind::Constant ? out_.type == SQL_DOUBLE
                          : kind == Kind::Identity
                              ? hasArgument && in_.type == out_.type && in_.length == out_.length
                          : kind == Kind::Empty ? out_.type == SQL_VARYING
                                                : out_.type == SQL_BLOB;
        if (!fits) Refuse(status, "benchfloorudr: the declaration does not fit the routine");
    }

    void dispose() override { delete this; }
    void getCharSet(Status*, IExternalContext*, char*, unsigned) override {}

    void execute(Status* status, IExternalContext* context, void* inMsg, void* outMsg) override {
        const auto* in = static_cast<const unsigned char*>(inMsg);
        auto* out = static_cast<unsigned char*>(outMsg);
        switch (kind_) {
            case Kind::Constant: {
                const double one = 1.0;
                std::memcpy(out + out_.offset, &one, sizeof one);
                break;
            }
            case Kind::Identity: {
                std::memcpy(out + out_.offset, in + in_.offset, out_.length);
                ISC_SHORT indicator;
                std::memcpy(&indicator, in + in_.nullOffset, sizeof indicator);
                SetNull(out, out_, indicator != 0);
                return;
            }
            case Kind::Empty: {
                const ISC_USHORT zero = 0;
                std::memcpy(out + out_.offset, &zero, sizeof zero);
                break;
            }
            case Kind::Blob: {
                IAttachment* attachment = context->getAttachment(status);
                ITransaction* transaction = context->getTransaction(status);
                ISC_QUAD id{};
                IBlob* blob = attachment->createBlob(status, transaction, &id, 0, nullptr);
                blob->close(status);  // releases the interface
                transaction->release();
                attachment->release();
                std::memcpy(out + out_.offset, &id, sizeof id);
                break;
            }
        }
        SetNull(out, out_, false);
    }

private:
    Kind kind_;
    Item in_{}, out_{};
};

class Factory final : public IUdrFunctionFactoryImpl<Factory, Status> {
public:
    explicit Factory(Kind kind) noexcept : kind_(kind) {}
    void dispose() override {}
    void setup(Status* status, IExternalContext*, IRoutineMetadata* metadata, IMetadataBuilder*,
               IMetadataBuilder*) override {
        const Floor check(status, metadata, kind_);
    }
    IExternalFunction* newItem(Status* status, IExternalContext*, IRoutineMetadata* metadata) override {
        return new Floor(status, metadata, kind_);
    }

private:
    Kind kind_;
};

Factory constantFactory(Kind::Constant), identityFactory(Kind::Identity), emptyFactory(Kind::Empty),
    blobFactory(Kind::Blob);


}  // namespace

extern "C" FB_DLL_EXPORT FB_BOOLEAN* FB_UDR_PLUGIN_ENTRY_POINT(IStatus* status,
                                                              FB_BOOLEAN* theirUnloadFlag,
                                                              IUdrPlugin* udrPlugin) noexcept {
    CheckStatusWrapper wrapper(status);
    const struct {
        const char* name;
        IUdrFunctionFactory* factory;
    } entries[] = {{"Constant", &constantFactory},
                   {"Identity", &identityFactory},
                   {"Empty", &emptyFactory},
                   {"Blob", &blobFactory}};
    for (const auto& e : entries) {
        udrPlugin->registerFunction(&wrapper, e.name, e.factory);
        if (wrapper.getState() & IStatus::STATE_ERRORS) break;
    }
    static UnloadDetector unloadDetector(theirUnloadFlag);
    return unloadDetector.Mine();
}
