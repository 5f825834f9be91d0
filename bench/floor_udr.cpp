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

#include "udr_plumbing.h"

using namespace Firebird;

namespace tav {
namespace {

enum class Kind { Constant, Identity, Empty, Blob };

template <Kind kind>
class Floor final : public IExternalFunctionImpl<Floor<kind>, Status> {
public:
    Floor(Status* status, IExternalContext*, IRoutineMetadata* metadata) {
        Released<IMessageMetadata> in(metadata->getInputMetadata(status));
        Released<IMessageMetadata> out(metadata->getOutputMetadata(status));
        const bool hasArgument = in->getCount(status) > 0;
        if (hasArgument) in_ = ReadField(status, in.get(), 0);
        out_ = ReadField(status, out.get(), 0);
        const bool fits = kind == Kind::Constant ? out_.type == SQL_DOUBLE
                          : kind == Kind::Identity
                              ? hasArgument && in_.type == out_.type && in_.length == out_.length
                          : kind == Kind::Empty ? out_.type == SQL_VARYING
                                                : out_.type == SQL_BLOB;
        if (!fits) RaiseText(status, "benchfloorudr: the declaration does not fit the routine");
    }

    void dispose() override { delete this; }
    void getCharSet(Status*, IExternalContext*, char*, unsigned) override {}

    void execute(Status* status, IExternalContext* context, void* inMsg, void* outMsg) override {
        const auto* in = static_cast<const unsigned char*>(inMsg);
        auto* out = static_cast<unsigned char*>(outMsg);
        switch (kind) {
            case Kind::Constant: {
                const double one = 1.0;
                std::memcpy(out + out_.offset, &one, sizeof one);
                break;
            }
            case Kind::Identity: {
                std::memcpy(out + out_.offset, in + in_.offset, out_.length);
                SetNull(out, out_, IsNull(in, in_));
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
    Field in_{}, out_{};
};

Factory<Floor<Kind::Constant>> constantFactory;
Factory<Floor<Kind::Identity>> identityFactory;
Factory<Floor<Kind::Empty>> emptyFactory;
Factory<Floor<Kind::Blob>> blobFactory;

}  // namespace
}  // namespace tav

extern "C" FB_DLL_EXPORT FB_BOOLEAN* FB_UDR_PLUGIN_ENTRY_POINT(IStatus* status,
                                                              FB_BOOLEAN* theirUnloadFlag,
                                                              IUdrPlugin* udrPlugin) noexcept {
    return tav::RegisterModule(status, theirUnloadFlag, udrPlugin,
                               {{"Constant", &tav::constantFactory},
                                {"Identity", &tav::identityFactory},
                                {"Empty", &tav::emptyFactory},
                                {"Blob", &tav::blobFactory}});
}
