#include "platform/KeyedUnarchiver.h"

#include "platform/BinaryPlistValues.h"
#include "platform/KeyedArchiveGraph.h"
#include "platform/MappedFile.h"
#include "platform/ParallelFor.h"
#include "platform/PropertyList.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>

namespace sv {

using bplist::Dictionary;
using bplist::Object;
using keyedarchive::ClassInfo;
using keyedarchive::Frame;
using keyedarchive::Kind;
using keyedarchive::OrderedBudget;
using keyedarchive::TopFrame;

namespace {

// One element of a batch read side by side.
struct BatchElement {
    qsizetype position = 0;
    quint64 index = 0;
    Dictionary dict;
    quint64 spent = 0; // objects visited, up to a failure
    quint64 bytes = 0; // text and data bytes copied out, up to a failure
    QString error;
};

// Elements go in batches, so an array of millions costs little memory.
constexpr quint64 Batch = 16384;

// The layouts met in an array read by rows, each with where the wanted keys
// (and the class, last) sit. A few cover an honest array; past that every
// element is searched on its own.
class RowLayouts {
public:
    RowLayouts(keyedarchive::Graph& graph, std::span<const char* const> keys) : g(graph), keys(keys) {}

    // Where the wanted keys sit among dict's keys (-1: absent), found from
    // its key refs copied out of the file once; nullptr when damaged.
    const qint64* positionsOf(const Dictionary& dict)
    {
        g.copyRefs(dict.keys, dict.count, raw);
        if (lastLayout < layouts.size() && layouts[lastLayout].raw == raw)
            return layouts[lastLayout].positions.data();
        for (size_t l = 0; l < layouts.size(); ++l)
            if (layouts[l].raw == raw) {
                lastLayout = l;
                return layouts[l].positions.data();
            }
        if (layouts.size() >= MaxLayouts)
            return locate(dict, unkept) ? unkept.data() : nullptr;
        Layout& made = layouts.emplace_back();
        made.raw = raw;
        lastLayout = layouts.size() - 1;
        return locate(dict, made.positions) ? made.positions.data() : nullptr;
    }

private:
    bool locate(const Dictionary& dict, std::vector<qint64>& positions)
    {
        const size_t fields = keys.size();
        positions.assign(fields + 1, -1);
        for (size_t f = 0; f <= fields && g.ok(); ++f) {
            const std::string_view name = f < fields ? std::string_view(keys[f]) : std::string_view("$class");
            for (quint64 i = 0; i < dict.count; ++i) {
                bool matches = false;
                if (!g.keyMatches(g.refIn(raw, i), name, matches))
                    return false;
                if (matches) {
                    positions[f] = qint64(i);
                    break;
                }
            }
        }
        return g.ok();
    }

    struct Layout {
        std::string raw; // the element's key refs, copied out of the file
        std::vector<qint64> positions;
    };
    static constexpr size_t MaxLayouts = 16;
    keyedarchive::Graph& g;
    std::span<const char* const> keys;
    std::vector<Layout> layouts;
    size_t lastLayout = 0;
    std::vector<qint64> unkept;
    std::string raw; // the current element's key refs
};

} // namespace

struct KeyedUnarchiver::Private : keyedarchive::Graph {
    std::unique_ptr<MappedFile> file;
    bool fileChanged = false;
    quint64 spentAtRelease = 0; // when the mapped pages were last let go

    bool openData(const QByteArray& given);
    // Fails when the mapped file changed since it was mapped; false once failed.
    bool noteChangedFile();

    // Runs body with frame as the current object, entered for the time.
    bool visit(KeyedUnarchiver& coder, const Frame& frame, const std::function<void(KeyedUnarchiver&)>& body)
    {
        if (!enter(frame.index))
            return false;
        frames.push_back(frame);
        body(coder);
        frames.pop_back();
        leave();
        return true;
    }

    // ---- side by side ----

    // A reader per thread that starts where this one stands, with caches of
    // its own that last from batch to batch.
    std::vector<KeyedUnarchiver> readersBeside(quint64 elements) const
    {
        // Past four, reading is held back by memory rather than by work.
        const size_t threads = size_t(std::min<quint64>(
            {elements, quint64(std::max(1u, std::thread::hardware_concurrency())), quint64(4)}));
        std::vector<KeyedUnarchiver> readers;
        for (size_t t = 0; t < threads; ++t) {
            readers.push_back(KeyedUnarchiver());
            readers.back().d->startBeside(*this);
        }
        return readers;
    }

    // The elements of a batch from position from on, with what the loop of
    // decodeArrayOfObjects checks before it enters one; returns where the
    // next batch starts.
    quint64 collectBatch(const Object& elements, quint64 from, std::vector<BatchElement>& list)
    {
        list.clear();
        const quint64 to = from + std::min(Batch, elements.count - from);
        return walkElements(elements, from, to, [&](quint64 i, quint64 index, const Dictionary& dict) {
            const ClassInfo* cls = nullptr;
            if (!classOf(dict, cls))
                return false;
            list.push_back({qsizetype(i), index, dict, 0, 0, {}});
            return true;
        });
    }

    // Reads the elements of a batch side by side: a reader on each pool
    // thread that is free, this one among them, and the elements go to
    // whichever reader asks first. Each may spend what those before it
    // leave of this reader's budgets; settleBatch() settles the sums.
    void readBatch(std::vector<BatchElement>& list, std::vector<KeyedUnarchiver>& readers,
                   const std::function<void(qsizetype, KeyedUnarchiver&)>& body)
    {
        OrderedBudget shared(list.size(), budget, byteBudget);
        std::atomic<size_t> next{0};
        const size_t depth = visiting.size();
        auto work = [&](KeyedUnarchiver& reader) {
            Private& p = *reader.d;
            for (size_t at = next++; at < list.size(); at = next++) {
                BatchElement& e = list[at];
                p.error.clear();
                p.takePart(&shared, at);
                p.visiting.resize(depth);
                Frame frame;
                frame.index = e.index;
                frame.dict = e.dict;
                if (p.enter(e.index)) {
                    frame.shape = p.shapeOf(frame.dict);
                    p.frames.assign(1, frame);
                    body(e.position, reader);
                    p.frames.clear();
                }
                e.spent = p.partObjects();
                e.bytes = p.partBytes();
                e.error = p.error;
                p.takePart(nullptr, 0);
            }
        };
        sv::parallelFor(std::min(readers.size(), list.size()), [&](std::size_t t) { work(readers[t]); });
    }

    // Ends a batch as reading its elements one after another would have
    // ended: at the first element that failed or would have found the
    // budget spent. Returns the elements read.
    qsizetype settleBatch(const std::vector<BatchElement>& list)
    {
        const quint64 objectsLeft = budget, bytesLeft = byteBudget;
        quint64 objects = 0, copied = 0;
        qsizetype read = 0;
        for (const BatchElement& e : list) {
            if (e.spent > objectsLeft - objects || e.bytes > bytesLeft - copied) {
                damaged("too many shared references");
                break;
            }
            objects += e.spent;
            copied += e.bytes;
            if (!e.error.isEmpty()) {
                fail(e.error);
                break;
            }
            ++read;
        }
        budget = objectsLeft - std::min(objects, objectsLeft);
        byteBudget = bytesLeft - std::min(copied, bytesLeft);
        spent += objects;
        bytesSpent += copied;
        return read;
    }
};

bool KeyedUnarchiver::Private::openData(const QByteArray& given)
{
    data = given;
    // Archives in XML form are read as the same list in binary form.
    if (!data.startsWith("bplist00") && PropertyList::looksLikeXml(data)) {
        QString reason;
        data = PropertyList::binaryFromXml(data, &reason);
        if (data.isEmpty())
            return fail(QStringLiteral("The archive is damaged: %1.").arg(reason));
    }
    bytes = reinterpret_cast<const uchar*>(data.constData());
    size = quint64(data.size());
    return open();
}

bool KeyedUnarchiver::Private::noteChangedFile()
{
    // What was read from a file that did not hold still is not to be trusted,
    // whatever else was found.
    if (file && !fileChanged && file->changed()) {
        fileChanged = true;
        error = QStringLiteral("The file changed while it was read.");
    }
    return ok();
}

KeyedUnarchiver::KeyedUnarchiver() : d(std::make_unique<Private>()) {}
KeyedUnarchiver::KeyedUnarchiver(KeyedUnarchiver&&) noexcept = default;
KeyedUnarchiver& KeyedUnarchiver::operator=(KeyedUnarchiver&&) noexcept = default;
KeyedUnarchiver::~KeyedUnarchiver() = default;

KeyedUnarchiver KeyedUnarchiver::fromData(const QByteArray& data)
{
    KeyedUnarchiver archive;
    archive.d->openData(data);
    return archive;
}

KeyedUnarchiver KeyedUnarchiver::fromFile(const QString& path)
{
    KeyedUnarchiver archive;
    Private& d = *archive.d;
    auto file = std::make_unique<MappedFile>();
    QString reason;
    if (!file->open(path, &reason)) {
        d.fail(QStringLiteral("Could not open the archive: %1").arg(reason));
        return archive;
    }
    return fromMappedFile(std::move(file));
}

KeyedUnarchiver KeyedUnarchiver::fromMappedFile(std::unique_ptr<MappedFile> file)
{
    KeyedUnarchiver archive;
    Private& d = *archive.d;
    if (file->size() == 0) {
        d.damaged("the file is empty");
        return archive;
    }
    // A copy: what decides the form is what was read.
    const QByteArray head(reinterpret_cast<const char*>(file->data()), qsizetype(std::min<quint64>(file->size(), 64)));
    if (!head.startsWith("bplist00") && PropertyList::looksLikeXml(head)) {
        // XML is parsed whole anyway: read it into memory.
        if (file->size() > quint64(PropertyList::MaximumSize)) {
            d.damaged("property list too large");
            return archive;
        }
        const QByteArray copy(reinterpret_cast<const char*>(file->data()), qsizetype(file->size()));
        d.file = std::move(file);
        const bool held = d.noteChangedFile();
        d.file.reset();
        if (held)
            d.openData(copy);
        return archive;
    }
    d.bytes = file->data();
    d.size = file->size();
    d.mapped = true;
    d.file = std::move(file);
    d.open();
    return archive;
}

bool KeyedUnarchiver::failed() const
{
    return !d->noteChangedFile();
}

QString KeyedUnarchiver::errorString() const
{
    d->noteChangedFile();
    return d->error;
}

void KeyedUnarchiver::setClassNameMapping(const QString& archivedName, const QString& currentName)
{
    d->mapClassName(archivedName, currentName);
}

QString KeyedUnarchiver::className() const
{
    if (!d->ok() || d->frames.empty() || d->frames.back().index == TopFrame)
        return {};
    const ClassInfo* cls = nullptr;
    return d->classOf(d->frames.back().dict, cls) ? cls->name : QString();
}

QStringList KeyedUnarchiver::classChain() const
{
    if (!d->ok() || d->frames.empty() || d->frames.back().index == TopFrame)
        return {};
    const ClassInfo* cls = nullptr;
    return d->classOf(d->frames.back().dict, cls) ? cls->chain : QStringList();
}

bool KeyedUnarchiver::containsValueForKey(QAnyStringView key) const
{
    if (!d->ok() || d->frames.empty())
        return false;
    quint64 r = 0;
    return d->find(d->frames.back(), key, r);
}

qint64 KeyedUnarchiver::decodeInt(QAnyStringView key)
{
    Object o;
    if (!d->valueObject(key, o))
        return 0;
    return d->integerOf(o);
}

bool KeyedUnarchiver::decodeBool(QAnyStringView key)
{
    Object o;
    if (!d->valueObject(key, o))
        return false;
    if (o.type == bplist::Simple && (o.low == 8 || o.low == 9))
        return o.low == 9;
    if (o.type == bplist::Int) {
        qint64 v = 0;
        return d->integer(o, v) && v != 0;
    }
    d->damaged("a flag has the wrong type");
    return false;
}

double KeyedUnarchiver::decodeDouble(QAnyStringView key)
{
    Object o;
    if (!d->valueObject(key, o))
        return 0;
    if (o.type == bplist::Real) {
        double v = 0;
        return d->real(o, v) ? v : 0;
    }
    if (o.type == bplist::Int) {
        qint64 v = 0;
        return d->integer(o, v) ? double(v) : 0;
    }
    d->damaged("a number has the wrong type");
    return 0;
}

QVariant KeyedUnarchiver::decodeObject(QAnyStringView key)
{
    if (!d->ok() || d->frames.empty())
        return {};
    quint64 index, plain = 0;
    bool isPlain = false;
    if (!d->indexFor(key, index, &isPlain, &plain))
        return {};
    if (isPlain) {
        Object o;
        if (!d->object(plain, o))
            return {};
        const QVariant value = d->scalar(o);
        return d->ok() ? value : QVariant();
    }
    return d->valueAt(index);
}

QDateTime KeyedUnarchiver::decodeDate(QAnyStringView key)
{
    const QVariant value = decodeObject(key);
    return value.typeId() == QMetaType::QDateTime ? value.toDateTime() : QDateTime();
}

std::optional<QColor> KeyedUnarchiver::decodeColor(QAnyStringView key)
{
    const QVariant value = decodeObject(key);
    if (value.typeId() == QMetaType::QColor)
        return value.value<QColor>();
    return std::nullopt;
}

QString KeyedUnarchiver::classNameForKey(QAnyStringView key)
{
    quint64 index = 0, r = 0;
    Object o;
    if (!d->referencedObject(key, index, r) || !d->object(r, o) || o.type != bplist::Dict)
        return {};
    const ClassInfo* cls = nullptr;
    return d->classOf(Dictionary{o.count, o.body}, cls) ? cls->name : QString();
}

bool KeyedUnarchiver::decodeObjectWith(QAnyStringView key, const std::function<void(KeyedUnarchiver&)>& body)
{
    Frame frame;
    const ClassInfo* cls = nullptr;
    if (!d->referencedFrame(key, frame, cls))
        return false;
    frame.shape = d->shapeOf(frame.dict);
    return d->visit(*this, frame, body) && d->ok();
}

bool KeyedUnarchiver::decodeDictionaryWith(QAnyStringView key, const std::function<void(KeyedUnarchiver&)>& body)
{
    Frame frame;
    const ClassInfo* cls = nullptr;
    if (!d->referencedFrame(key, frame, cls) || cls->kind != Kind::Dictionary)
        return false;
    Object keys, values;
    if (!d->dictionaryEntries(frame.dict, keys, values))
        return false;
    frame.entries = true;
    frame.entryKeys = keys.body;
    frame.entryValues = values.body;
    frame.entryCount = keys.count;
    return d->visit(*this, frame, body) && d->ok();
}

QStringList KeyedUnarchiver::Row::classChain() const
{
    const ClassInfo* cls = nullptr;
    return d->ok() && d->classAt(m_classId, cls) ? cls->chain : QStringList();
}

bool KeyedUnarchiver::Row::contains(int field) const
{
    return d->ok() && field >= 0 && field < m_fields && m_positions[field] >= 0;
}

qint64 KeyedUnarchiver::Row::decodeInt(int field)
{
    quint64 r = 0;
    Object o;
    if (!contains(field) || !d->refAt(m_values, quint64(m_positions[field]), r) || !d->object(r, o))
        return 0;
    return d->integerOf(o);
}

std::optional<qint64> KeyedUnarchiver::Row::decodeDateMSecs(int field)
{
    quint64 r = 0, index = 0;
    Object o;
    if (!contains(field) || !d->refAt(m_values, quint64(m_positions[field]), r) || !d->object(r, o))
        return std::nullopt;
    if (o.type != bplist::Uid) {
        const QVariant value = d->scalar(o);
        if (!d->ok() || value.typeId() != QMetaType::QDateTime)
            return std::nullopt;
        return value.toDateTime().toMSecsSinceEpoch();
    }
    if (!d->readBig(o.body, int(o.count), index, d->tableOffset) || index == 0)
        return std::nullopt;
    if (const qint64* known = d->dates.find(index)) {
        // Read before, so only the checks every reference pays are left.
        if (!d->enter(index))
            return std::nullopt;
        d->leave();
        return *known;
    }
    const QVariant value = d->valueAt(index);
    if (!d->ok() || value.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    const qint64 msecs = value.toDateTime().toMSecsSinceEpoch();
    d->dates.insert(index, msecs);
    return msecs;
}

qsizetype KeyedUnarchiver::decodeArrayOfRows(QAnyStringView key, std::span<const char* const> keys,
                                             const std::function<void(Row&)>& body)
{
    quint64 index = 0;
    Object elements;
    if (!d->referencedArray(key, index, elements) || !d->enter(index))
        return -1;
    RowLayouts layouts(*d, keys);
    const size_t classField = keys.size();
    Row row(d.get());
    row.m_fields = int(keys.size());
    qsizetype visited = 0;
    d->walkElements(elements, 0, elements.count, [&](quint64, quint64 element, const Dictionary& dict) {
        const qint64* positions = layouts.positionsOf(dict);
        if (!positions)
            return false;
        if (positions[classField] < 0)
            return d->damaged("an archived object has no class");
        quint64 classRef = 0, classIndex = 0;
        Object classUid;
        const ClassInfo* cls = nullptr;
        if (!d->refAt(dict.values(d->refSize), quint64(positions[classField]), classRef)
            || !d->object(classRef, classUid) || !d->uidOf(classUid, classIndex) || !d->classAt(classIndex, cls)
            || !d->enter(element))
            return false;
        row.m_classId = classIndex;
        row.m_values = dict.values(d->refSize);
        row.m_positions = positions;
        body(row);
        d->leave();
        ++visited;
        return true;
    });
    d->leave();
    return d->ok() ? visited : -1;
}

qsizetype KeyedUnarchiver::decodeArrayOfObjectsConcurrently(
    QAnyStringView key, const std::function<void(qsizetype, KeyedUnarchiver&)>& body)
{
    quint64 index = 0;
    Object elements;
    if (!d->referencedArray(key, index, elements) || !d->enter(index))
        return -1;
    if (d->inBatch())
        d->cutSlices(0, true);
    std::vector<KeyedUnarchiver> readers = d->readersBeside(elements.count);
    std::vector<BatchElement> list;
    qsizetype visited = 0;
    for (quint64 i = 0; d->ok() && i < elements.count;) {
        // First, here, what the loop of decodeArrayOfObjects checks before
        // it enters an element. Damage found here counts after the elements
        // before it.
        i = d->collectBatch(elements, i, list);
        const QString structureError = std::exchange(d->error, QString());
        d->readBatch(list, readers, body);
        visited += d->settleBatch(list);
        if (d->ok() && !structureError.isEmpty())
            d->fail(structureError);
    }
    d->leave();
    return d->ok() ? visited : -1;
}

qsizetype KeyedUnarchiver::countForKey(QAnyStringView key)
{
    quint64 index = 0;
    Object elements;
    if (!d->referencedArray(key, index, elements))
        return -1;
    return qsizetype(elements.count);
}

qsizetype KeyedUnarchiver::decodeArrayOfObjects(QAnyStringView key, const std::function<void(KeyedUnarchiver&)>& body)
{
    quint64 index = 0;
    Object elements;
    if (!d->referencedArray(key, index, elements) || !d->enter(index))
        return -1;
    qsizetype visited = 0;
    d->walkElements(elements, 0, elements.count, [&](quint64, quint64 element, const Dictionary& dict) {
        Frame frame;
        frame.index = element;
        frame.dict = dict;
        const ClassInfo* elementClass = nullptr;
        if (!d->classOf(frame.dict, elementClass))
            return false;
        frame.shape = d->shapeOf(frame.dict);
        if (!d->visit(*this, frame, body))
            return false;
        ++visited;
        return true;
    });
    d->leave();
    return d->ok() ? visited : -1;
}

void KeyedUnarchiver::releaseReadPages()
{
    // About a million objects read since the last time: tens of megabytes of file.
    constexpr quint64 ReleaseEvery = quint64(1) << 20;
    if (!d->mapped || d->spent - d->spentAtRelease < ReleaseEvery)
        return;
    d->spentAtRelease = d->spent;
    // The mapping is read-only: pages let go are read again from the page cache.
    ::madvise(const_cast<uchar*>(d->bytes), size_t(d->size), MADV_DONTNEED);
}

void KeyedUnarchiver::fail(const QString& message)
{
    d->fail(message);
}

QVariant KeyedUnarchiver::propertyList(const QByteArray& data, QString* error)
{
    return bplist::values(data, error);
}

QVariant KeyedUnarchiver::unarchivedValue(const QByteArray& data, QString* error)
{
    KeyedUnarchiver archive = fromData(data);
    const QVariant value = archive.decodeObject("root");
    if (error)
        *error = archive.errorString();
    return archive.failed() ? QVariant() : value;
}

} // namespace sv
