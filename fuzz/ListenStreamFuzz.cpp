// The listen stream's messages as the server could send them: a run of
// google.firestore.v1.ListenResponse messages, each two bytes of length
// (big-endian) and its wire form, handled as the watch stream handles them
// (decoded against the documents held, gathered by the change aggregator,
// an event at each global NO_CHANGE with a read time, taken into the held
// documents). A document given as unchanged must be exactly what decoding
// it gives.
#include <core/RemoteDocuments.h>
#include <remote/Serializer.h>
#include <remote/WatchChangeAggregator.h>

#include <cstddef>
#include <cstdint>

namespace v1 = google::firestore::v1;
using namespace docdb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const remote::Serializer serializer(QStringLiteral("projects/p/databases/(default)/documents"));
    core::RemoteDocuments held;
    remote::WatchChangeAggregator aggregator([&](int targetId) { return held.keys(targetId); });
    for (int id : {2, 4}) {
        aggregator.addTarget(id, id == 4 ? std::string("token") : std::string());
        aggregator.listening(id);
    }
    const remote::Serializer::KnownDocument known = [&](const QString &path) { return held.find(path); };

    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = (size_t(data[at]) << 8) | data[at + 1];
        at += 2;
        if (length > size - at)
            break;
        v1::ListenResponse response;
        const bool parsed = response.ParseFromArray(data + at, int(length));
        at += length;
        if (!parsed)
            continue;
        const std::optional<remote::WatchChange> change = serializer.decodeWatchChange(response, known);
        if (!change)
            continue;
        if (const auto *target = std::get_if<remote::WatchTargetChange>(&*change)) {
            if (target->state == remote::WatchTargetChange::State::Remove)
                continue;
            aggregator.handle(*target);
            if (target->state == remote::WatchTargetChange::State::NoChange && target->targetIds.isEmpty() && target->readTime) {
                const remote::RemoteEvent event = aggregator.createRemoteEvent(*target->readTime);
                for (const remote::TargetChange &change : event.targetChanges)
                    for (const DocumentSnapshot &document : change.resentDocuments) {
                        const DocumentSnapshot *kept = held.find(document.path);
                        if (!kept || *kept != document || change.updatedDocuments.contains(document.path)
                            || change.removedDocuments.contains(document.path))
                            __builtin_trap(); // sent as held, but not what is held, or named twice
                    }
                for (auto it = event.targetChanges.cbegin(); it != event.targetChanges.cend(); ++it)
                    (void)held.apply(it.key(), it.value(), event.documentUpdates);
            }
        } else if (const auto *document = std::get_if<remote::WatchDocumentChange>(&*change)) {
            if (document->unchanged
                && (!document->document || *document->document != serializer.decodeDocument(response.document_change().document())))
                __builtin_trap(); // a held copy taken for a document that differs from it
            aggregator.handle(*document);
        } else if (const auto *filter = std::get_if<remote::WatchExistenceFilter>(&*change)) {
            if (aggregator.handle(*filter))
                aggregator.listening(filter->targetId);
        }
    }
    return 0;
}
