#pragma once

#include "platform/BinaryPlistReader.h"

#include <QAnyStringView>
#include <QColor>
#include <QHash>
#include <QStringList>

#include <array>
#include <cstring>
#include <type_traits>
#include <atomic>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sv::keyedarchive {

inline constexpr quint64 NoRef = std::numeric_limits<quint64>::max();
// The frame of the archive's top dictionary, which is no archived object.
inline constexpr quint64 TopFrame = std::numeric_limits<quint64>::max();

// What an archived object's class makes of it.
enum class Kind { Other, Array, Dictionary, Date, String, Data, Color, Null };

struct ClassInfo {
    QString name;      // mapped
    QStringList chain; // as archived
    Kind kind = Kind::Other;
};

// A key's text and the ref of the key string that last matched it.
struct KeySlot {
    std::string key;             // UTF-8
    const char* text = nullptr;  // where the caller's text lay
    size_t size = 0;
    quint64 ref = NoRef;
    quint64 generation = 0;      // changes whenever the slot takes another key
};

// Objects of one class usually list the same key strings in the same order
// (writers store each key text once). Such objects share one shape, which
// remembers where each key asked for sits, so a million samples are
// searched once rather than once each.
struct Shape {
    std::string raw; // the key refs, copied out of the file once
    struct Answer {
        quint64 generation;
        qint64 position; // -1: absent
    };
    std::vector<Answer> answers;
};

// The current object of a reader.
struct Frame {
    quint64 index = TopFrame; // in $objects
    bplist::Dictionary dict;
    Shape* shape = nullptr;
    // An archived dictionary whose entries stand for keys (decodeDictionaryWith).
    bool entries = false;
    quint64 entryKeys = 0, entryValues = 0, entryCount = 0;
};

// Dates already read, by archive index: writers share one date object
// among the samples of one scan, so most samples find theirs here.
class DateCache {
public:
    const qint64* find(quint64 index) const;
    void insert(quint64 index, qint64 msecs);

private:
    static constexpr size_t Capacity = size_t(1) << 15;
    static constexpr size_t Mask = Capacity - 1;
    static size_t slotOf(quint64 index) { return size_t((index * 0x9E3779B97F4A7C15ULL) >> 49) & Mask; }
    std::vector<std::pair<quint64, qint64>> table; // index + 1 (0: free), msecs
    size_t used = 0;
};

// What the elements of one batch read side by side may spend, shared so that
// each may spend what the elements before it leave, as if they had been read
// first: work is bounded by the file however many elements run at once.
// Each element's spending is published (a slice at a time) in a Fenwick
// tree by position, so the sum before a position costs a few loads.
class OrderedBudget {
public:
    OrderedBudget(size_t elements, quint64 objects, quint64 bytes)
        : m_objects(objects), m_bytes(bytes), m_tree(elements + 1) {}

    void publish(size_t position, quint64 objects, quint64 bytes);
    // What the elements before position left, as far as they have told.
    std::pair<quint64, quint64> leftFor(size_t position) const;

private:
    struct Node {
        std::atomic<quint64> objects{0};
        std::atomic<quint64> bytes{0};
    };
    quint64 m_objects, m_bytes;
    std::vector<Node> m_tree;
};

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The archive's object graph over its property list: the $objects table,
// archive references (UIDs), classes, the current object and its keys,
// shapes, and cycles. Objects are entered through enter(), which refuses
// cycles and deep nesting and spends budget for every reference.
class Graph : public bplist::Reader {
public:
    // Opens the archive's layout: $archiver, $version, $objects and $top,
    // which becomes the current object.
    bool open();
    // Starts a reader of the same file where other stands, with caches of its own.
    void startBeside(const Graph& other);

    // ---- keys of the current object ----

    // The value ref under key, or false (absent or damaged; see ok()).
    bool find(const bplist::Dictionary& dict, QAnyStringView key, quint64& valueRef);
    // The same for a frame: through its shape when it has one, through an
    // archived dictionary's entries when it is one. Inline, as what follows:
    // every value of every sample is looked up here.
    bool find(Frame& frame, QAnyStringView key, quint64& valueRef)
    {
        if (!ok())
            return false;
        if (frame.entries)
            return findEntry(frame, key, valueRef);
        if (!frame.shape)
            return find(frame.dict, key, valueRef);
        KeySlot& slot = slotOf(key);
        for (const Shape::Answer& a : frame.shape->answers)
            if (a.generation == slot.generation)
                return a.position >= 0 && refAt(frame.dict.values(refSize), quint64(a.position), valueRef);
        return findInShape(frame, slot, valueRef);
    }
    Shape* shapeOf(const bplist::Dictionary& dict);
    // The object stored under a key of the current object, without
    // following archive references.
    bool valueObject(QAnyStringView key, bplist::Object& o)
    {
        quint64 r = 0;
        return ok() && !frames.empty() && find(frames.back(), key, r) && object(r, o);
    }
    // The archive index under key (0 for absent or nil), or, for a plain
    // value stored in place, inlineValue and its ref; false when damaged.
    bool indexFor(QAnyStringView key, quint64& index, bool* inlineValue = nullptr, quint64* valueRef = nullptr);

    // ---- references and classes ----

    bool archiveRef(quint64 index, quint64& plistRef);
    bool uidOf(const bplist::Object& o, quint64& index);
    // The class of an object; info points into a cache that a later call
    // may clear, so use it at once.
    bool classOf(const bplist::Dictionary& dict, const ClassInfo*& info);
    bool classAt(quint64 index, const ClassInfo*& info);
    void forgetClasses();
    void mapClassName(const QString& archivedName, const QString& currentName);

    // The archived object a key of the current object refers to: its
    // archive index and its ref in the property list.
    bool referencedObject(QAnyStringView key, quint64& index, quint64& plistRef);
    // The frame of the archived object a key refers to, and its class.
    bool referencedFrame(QAnyStringView key, Frame& frame, const ClassInfo*& cls);
    // The archived array a key refers to, and its elements.
    bool referencedArray(QAnyStringView key, quint64& index, bplist::Object& elements);
    // The NS.objects of an archived array (or set).
    bool arrayElements(const bplist::Dictionary& dict, bplist::Object& elements);
    // The NS.keys and NS.objects of an archived dictionary, of equal length.
    bool dictionaryEntries(const bplist::Dictionary& dict, bplist::Object& keys, bplist::Object& values);

    // Walks the elements of an array of archived objects at positions
    // [from, to), in order: visit(position, index, dict) for each element
    // that is an archived object; nil elements and plain values are passed
    // over. Stops on damage or when visit answers false; returns where it
    // stopped.
    template <typename Visit>
    quint64 walkElements(const bplist::Object& elements, quint64 from, quint64 to, Visit&& visit)
    {
        quint64 i = from;
        for (; i < to && ok(); ++i) {
            quint64 er = 0, index = 0, objectRef = 0;
            bplist::Object uid, element;
            if (!refAt(elements.body, i, er) || !object(er, uid) || !uidOf(uid, index))
                break;
            if (index == 0)
                continue;
            if (!archiveRef(index, objectRef) || !object(objectRef, element))
                break;
            if (element.type != bplist::Dict)
                continue;
            if (!visit(i, index, bplist::Dictionary{element.count, element.body}))
                break;
        }
        return i;
    }

    // ---- cycles ----

    // Enters an archived object: checks for cycles and depth and spends budget.
    bool enter(quint64 index);
    void leave() { visiting.pop_back(); }

    // ---- values ----

    // The value of the archived object at index, and everything below it.
    QVariant valueAt(quint64 index);

    // ---- side by side ----

    // Begins (or, with nothing, ends) this reader's part in a batch.
    void takePart(OrderedBudget* batch, size_t position);
    // Tells the batch what this element has spent and cuts the next slices
    // from what the elements before it leave. whole: all that is left.
    void cutSlices(quint64 bytesWanted, bool whole = false);
    bool inBatch() const { return ordered != nullptr; }
    // Objects and bytes spent since this reader's part began.
    quint64 partObjects() const { return spent - objectsFrom; }
    quint64 partBytes() const { return bytesSpent - bytesFrom; }

    std::vector<Frame> frames;
    std::vector<quint64> visiting; // archive indexes being decoded, for cycles
    DateCache dates;

protected:
    void refill(quint64 bytesWanted) override;

private:
    bool findEntry(const Frame& frame, QAnyStringView key, quint64& valueRef);
    template <typename KeyRefAt>
    bool findSlot(const bplist::Dictionary& dict, KeySlot& slot, quint64& valueRef, qint64* position,
                  KeyRefAt keyRefAt);
    // Keys are mostly string literals: find a key's slot by where its text
    // lies, confirmed by the text itself, so no lookup hashes or copies it.
    KeySlot& slotOf(QAnyStringView key)
    {
        const char* text = nullptr;
        key.visit([&](auto view) {
            if constexpr (!std::is_same_v<decltype(view), QStringView>)
                text = view.data();
        });
        if (!text)
            return utf16Slot(key);
        const size_t size = size_t(key.size_bytes());
        const quintptr at = quintptr(text);
        KeySlot& slot = keySlots[((at >> 2) ^ (at >> 11) ^ size) % keySlots.size()];
        if (slot.text == text && slot.size == size && std::memcmp(slot.key.data(), text, size) == 0)
            return slot;
        return newSlot(slot, key, text, size);
    }
    KeySlot& newSlot(KeySlot& slot, QAnyStringView key, const char* text, size_t size);
    KeySlot& utf16Slot(QAnyStringView key);
    // A key not yet asked of the frame's shape: found, and the answer kept.
    bool findInShape(Frame& frame, KeySlot& slot, quint64& valueRef);
    bool requiredObject(const bplist::Dictionary& dict, const char* key, const char* missing, bplist::Object& o);

    QVariant objectValue(const bplist::Dictionary& dict, Kind kind);
    QVariant arrayValue(const bplist::Dictionary& dict);
    QVariant dictionaryValue(const bplist::Dictionary& dict);
    QVariant dateValue(const bplist::Dictionary& dict);
    QVariant stringOrDataValue(const bplist::Dictionary& dict, Kind kind);
    std::optional<double> number(const bplist::Dictionary& dict, const char* key);
    std::optional<QList<double>> components(const bplist::Dictionary& dict, const char* key);
    std::optional<QColor> colorOf(const bplist::Dictionary& dict);

    quint64 archiveCount = 0; // entries of $objects
    quint64 archiveRefs = 0;  // position of $objects' refs

    // Side by side: the batch's budget and this reader's element in it. The
    // budgets are then slices of it, cut when spent.
    OrderedBudget* ordered = nullptr;
    size_t orderedAt = 0;
    quint64 objectsFrom = 0, bytesFrom = 0;          // spent and bytesSpent when the element began
    quint64 objectsPublished = 0, bytesPublished = 0; // what the batch has been told

    std::unordered_map<quint64, ClassInfo> classes;
    // The class found last: objects of one class usually come in runs.
    quint64 lastClassIndex = NoRef;
    const ClassInfo* lastClass = nullptr;
    QHash<QString, QString> mapping;
    std::array<KeySlot, 256> keySlots;
    KeySlot otherSlot; // keys given as UTF-16
    quint64 slotGeneration = 0;
    std::unordered_map<std::string, std::unique_ptr<Shape>, StringHash, std::equal_to<>> shapes;
    Shape* lastShape = nullptr;
    std::string keyRefs; // an object's key refs, copied out of the file
};

} // namespace sv::keyedarchive
