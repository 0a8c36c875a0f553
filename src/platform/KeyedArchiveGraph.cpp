/*
 * Reads a keyed archive laid over a binary property list. open() checks the root dictionary's
 * $archiver, $version, $objects and $top, and pushes the top dictionary as the first frame; after
 * that, archive indexes (UIDs) become property-list refs through the $objects table. Key lookups
 * go through KeySlots found by where a key's text lies, then through Shapes that remember each
 * key's position for objects listing the same key refs, while classAt caches each class's name
 * chain and Kind. valueAt turns an archived object and all below it into a QVariant, passing each
 * object through enter() and leave(). Readers working side by side share an OrderedBudget and cut
 * their budget slices from what earlier positions leave.
 */
#include "platform/KeyedArchiveGraph.h"

#include "platform/KeyedArchiverFormat.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sv::keyedarchive {

using bplist::Dictionary;
using bplist::Object;

namespace {

// When the class cache reaches this size, classAt clears all of it rather than evicting single
// entries.
constexpr size_t MaxCachedClasses = 4096;
// Past this many shapes, shapeOf answers nullptr and find(Frame&) falls back to searching the
// dictionary itself.
constexpr size_t MaxShapes = 4096;
// components refuses colour text longer than this before spending budget on it or copying it.
constexpr qsizetype MaxColorText = 256;
// Honest class names are short; a class's names together past this are damage.
constexpr quint64 MaxClassText = 16384;

// chain holds the class's own archived name first (classAt ensures this), then its ancestors. For
// ["MyList", "NSMutableArray", "NSArray"] the lookup stops at NSMutableArray and answers Array.
Kind kindOf(const QStringList& chain)
{
    // Built once on first call and shared by every later call.
    static const QHash<QString, Kind> kinds{
        {QStringLiteral("NSArray"), Kind::Array},       {QStringLiteral("NSMutableArray"), Kind::Array},
        {QStringLiteral("NSSet"), Kind::Array},         {QStringLiteral("NSMutableSet"), Kind::Array},
        {QStringLiteral("NSOrderedSet"), Kind::Array},  {QStringLiteral("NSMutableOrderedSet"), Kind::Array},
        {QStringLiteral("NSDictionary"), Kind::Dictionary}, {QStringLiteral("NSMutableDictionary"), Kind::Dictionary},
        {QStringLiteral("NSDate"), Kind::Date},         {QStringLiteral("NSString"), Kind::String},
        {QStringLiteral("NSMutableString"), Kind::String}, {QStringLiteral("NSData"), Kind::Data},
        {QStringLiteral("NSMutableData"), Kind::Data},  {QStringLiteral("NSColor"), Kind::Color},
        {QStringLiteral("NSNull"), Kind::Null},
    };
    // The first known ancestor decides, so a private subclass of an array still reads as one.
    for (const QString& name : chain)
        if (auto it = kinds.constFind(name); it != kinds.constEnd())
            return *it;
    // Other makes objectValue answer an empty QVariant.
    return Kind::Other;
}

// Keys as UTF-8, without a QString round trip for the usual ASCII literals.
std::string keyOf(QAnyStringView key)
{
    // Keys are compared against key strings stored as UTF-8, so every view is brought to UTF-8
    // bytes here.
    std::string result;
    key.visit([&](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QUtf8StringView>) {
            result.assign(view.data(), size_t(view.size()));
        } else if constexpr (std::is_same_v<View, QLatin1StringView>) {
            // Latin-1 bytes copy unchanged only when all are ASCII; a byte such as 0xE9 is two
            // bytes (0xC3 0xA9) in UTF-8.
            if (std::all_of(view.begin(), view.end(), [](char c) { return quint8(c) < 0x80; })) {
                result.assign(view.data(), size_t(view.size()));
            } else {
                const QByteArray utf8 = QString(view).toUtf8();
                result.assign(utf8.constData(), size_t(utf8.size()));
            }
        } else {
            // UTF-16 views are always converted.
            const QByteArray utf8 = view.toUtf8();
            result.assign(utf8.constData(), size_t(utf8.size()));
        }
    });
    return result;
}

} // namespace

// ---- caches and budgets ----

const qint64* DateCache::find(quint64 index) const
{
    // The table is only allocated by the first insert.
    if (table.empty())
        return nullptr;
    // Linear probing that wraps through Mask. The loop ends because insert keeps at least half the
    // table free, so a free slot is always reached.
    for (size_t at = slotOf(index);; at = (at + 1) & Mask) {
        // A first of 0 marks a free slot; stored keys are index + 1, so index 0 can still be
        // stored.
        if (table[at].first == 0)
            return nullptr;
        if (table[at].first == index + 1)
            return &table[at].second;
    }
}

void DateCache::insert(quint64 index, qint64 msecs)
{
    // When half the 32768 slots are used, the whole table is dropped instead of evicting entries.
    // This keeps probe runs short and keeps find's loop bounded.
    if (table.empty() || used >= Capacity / 2) {
        table.assign(Capacity, {0, 0});
        used = 0;
    }
    size_t at = slotOf(index);
    while (table[at].first != 0 && table[at].first != index + 1)
        at = (at + 1) & Mask;
    // Only a newly taken slot counts; storing an index again overwrites its slot without counting.
    used += table[at].first == 0;
    table[at] = {index + 1, msecs};
}

void OrderedBudget::publish(size_t position, quint64 objects, quint64 bytes)
{
    // Fenwick update: element p lives at node p + 1, and i & (~i + 1) is i's lowest set bit. For
    // position 2, the nodes touched are 3, 4, 8, and so on up to the tree's size.
    for (size_t i = position + 1; i < m_tree.size(); i += i & (~i + 1)) {
        // Relaxed atomics suffice because only sums are kept; a reader may see totals that are
        // slightly behind.
        m_tree[i].objects.fetch_add(objects, std::memory_order_relaxed);
        m_tree[i].bytes.fetch_add(bytes, std::memory_order_relaxed);
    }
}

std::pair<quint64, quint64> OrderedBudget::leftFor(size_t position) const
{
    quint64 objects = 0, bytes = 0;
    // Prefix sum over elements [0, position). For position 3, node 3 (element 2) and then node 2
    // (elements 0 and 1) are added.
    for (size_t i = position; i > 0; i -= i & (~i + 1)) {
        objects += m_tree[i].objects.load(std::memory_order_relaxed);
        bytes += m_tree[i].bytes.load(std::memory_order_relaxed);
    }
    // Sums past the batch's totals clamp to zero left rather than wrapping around.
    return {m_objects - std::min(objects, m_objects), m_bytes - std::min(bytes, m_bytes)};
}

// ---- the archive ----

bool Graph::open()
{
    // openTrailer yields the ref of the root dictionary.
    quint64 top = 0;
    if (!openTrailer(top))
        return false;
    Dictionary root;
    if (!dictionary(top, root))
        return false;
    quint64 r = 0;
    Object o;
    // When find or object has already recorded damage, that message is kept; otherwise the file is
    // called no keyed archive.
    if (!find(root, "$archiver", r) || !object(r, o) || !isString(o) || string(o) != QLatin1String(ArchiverName))
        return ok() ? fail(QStringLiteral("The file is not a keyed archive.")) : false;
    // $version must be an integer; its value is not checked.
    if (!find(root, "$version", r) || !object(r, o) || o.type != bplist::Int)
        return ok() ? damaged("the archive has no version") : false;
    if (!find(root, "$objects", r) || !object(r, o))
        return ok() ? damaged("the archive has no object table") : false;
    if (o.type != bplist::Array)
        return damaged("the archive's object table is not an array");
    // archiveCount and archiveRefs are kept for archiveRef, which every UID passes through.
    archiveCount = o.count;
    archiveRefs = o.body;
    Frame topFrame;
    if (!find(root, "$top", r))
        return ok() ? damaged("the archive has no top object") : false;
    // $top must be a dictionary; its frame keeps index TopFrame because it is no archived object.
    if (!dictionary(r, topFrame.dict))
        return false;
    // The top frame is frames.back(), the current object for find and indexFor.
    frames.push_back(topFrame);
    return true;
}

void Graph::startBeside(const Graph& other)
{
    // Only the property-list layout, the $objects table, the class mapping and the visiting path
    // are copied. Class, shape, key-slot and date caches start empty.
    static_cast<bplist::Layout&>(*this) = other;
    archiveCount = other.archiveCount;
    archiveRefs = other.archiveRefs;
    mapping = other.mapping;
    // Objects the other reader is inside count as entered here too, so enter still refuses a cycle
    // through them.
    visiting = other.visiting;
}

// ---- keys ----

// keyRefAt(i, k): key ref i of dict, read from the file or from a copy of its refs.
template <typename KeyRefAt>
bool Graph::findSlot(const Dictionary& dict, KeySlot& slot, quint64& valueRef, qint64* position, KeyRefAt keyRefAt)
{
    // Records the matching position for findInShape and reads value ref i from the value refs that
    // follow the key refs.
    auto found = [&](quint64 i) {
        if (position)
            *position = qint64(i);
        return refAt(dict.values(refSize), i, valueRef);
    };
    // Writers store each key text once, so the ref that matched last time
    // usually matches again: compare refs before texts.
    if (slot.ref != NoRef) {
        // First pass compares refs only, which reads no key strings.
        for (quint64 i = 0; i < dict.count; ++i) {
            quint64 k = 0;
            if (!keyRefAt(i, k))
                return false;
            if (k == slot.ref)
                return found(i);
        }
    }
    // Second pass compares texts and remembers the matching ref for the next dictionary.
    for (quint64 i = 0; i < dict.count; ++i) {
        quint64 k = 0;
        bool matches = false;
        if (!keyRefAt(i, k) || !keyMatches(k, slot.key, matches))
            return false;
        if (matches) {
            slot.ref = k;
            return found(i);
        }
    }
    // Absent: false, while ok() stays true.
    return false;
}

bool Graph::find(const Dictionary& dict, QAnyStringView key, quint64& valueRef)
{
    if (!ok())
        return false;
    // Key refs are read straight from the file here.
    return findSlot(dict, slotOf(key), valueRef, nullptr,
                    [&](quint64 i, quint64& k) { return refAt(dict.keys, i, k); });
}

bool Graph::findInShape(Frame& frame, KeySlot& slot, quint64& valueRef)
{
    qint64 position = -1;
    // Keys come from the shape's copy of the refs, so this pass reads no key refs from the file.
    const std::string& keyRefs = frame.shape->raw;
    const bool found = findSlot(frame.dict, slot, valueRef, &position, [&](quint64 i, quint64& k) {
        k = refIn(keyRefs, i);
        return true;
    });
    // Damage is not kept as an answer.
    if (!ok())
        return false;
    // At most 64 answers per shape keep find(Frame&)'s linear scan short; later keys are searched
    // every time.
    if (frame.shape->answers.size() < 64)
        frame.shape->answers.push_back({slot.generation, found ? position : -1});
    return found;
}

KeySlot& Graph::newSlot(KeySlot& slot, QAnyStringView key, const char* text, size_t size)
{
    slot.key = keyOf(key);
    slot.text = text;
    slot.size = size;
    slot.ref = NoRef;
    // A new generation makes answers kept for the slot's previous key stop matching it.
    slot.generation = ++slotGeneration;
    return slot;
}

KeySlot& Graph::utf16Slot(QAnyStringView key)
{
    std::string k = keyOf(key);
    // One slot serves all UTF-16 keys. It keeps its generation while the same key repeats, so
    // shape answers still apply; generation 0 means the slot was never used.
    if (otherSlot.generation == 0 || k != otherSlot.key) {
        otherSlot.key = std::move(k);
        otherSlot.ref = NoRef;
        otherSlot.generation = ++slotGeneration;
    }
    return otherSlot;
}

Shape* Graph::shapeOf(const Dictionary& dict)
{
    // Looked up and kept from one copy (object() has checked that the refs
    // lie inside the file), so what is kept is what was looked for however
    // the file changes meanwhile.
    copyRefs(dict.keys, dict.count, keyRefs);
    // Objects of one class come in runs, so the previous shape is tried before the map.
    if (lastShape && lastShape->raw == keyRefs)
        return lastShape;
    if (auto it = shapes.find(keyRefs); it != shapes.end())
        return lastShape = it->second.get();
    // At the cap no shape is made; the caller then searches the dictionary directly.
    if (shapes.size() >= MaxShapes)
        return nullptr;
    auto shape = std::make_unique<Shape>();
    shape->raw = keyRefs;
    lastShape = shape.get();
    // The copied refs serve both as the map key and as shape->raw.
    shapes.emplace(keyRefs, std::move(shape));
    return lastShape;
}

// A key among an archived dictionary's entries: each key is a reference
// to a string; keys that are not text are passed over.
bool Graph::findEntry(const Frame& frame, QAnyStringView key, quint64& valueRef)
{
    // Matched by text only, with no ref caching, so each lookup walks every entry.
    const std::string& text = slotOf(key).key;
    // Each entry key is a UID, which leads through $objects to a property-list object; any broken
    // step stops the search as damage.
    for (quint64 i = 0; i < frame.entryCount; ++i) {
        quint64 r = 0, index = 0, plistRef = 0;
        Object uid, name;
        if (!refAt(frame.entryKeys, i, r) || !object(r, uid) || !uidOf(uid, index) || !archiveRef(index, plistRef)
            || !object(plistRef, name))
            return false;
        if (textIs(name, text))
            return refAt(frame.entryValues, i, valueRef);
    }
    return false;
}


bool Graph::indexFor(QAnyStringView key, quint64& index, bool* inlineValue, quint64* valueRef)
{
    // index 0 stands for absent, nil, or a plain value stored in place.
    index = 0;
    quint64 r = 0;
    // For an absent key, this returns true with index 0 unless the lookup found damage.
    if (!find(frames.back(), key, r))
        return ok();
    Object o;
    if (!object(r, o))
        return false;
    // A value that is not a UID is stored in place; index stays 0, and the caller learns of it
    // only through the optional outputs.
    if (o.type != bplist::Uid) {
        if (inlineValue)
            *inlineValue = true;
        if (valueRef)
            *valueRef = r;
        return true;
    }
    // The UID's count bytes are read as the archive index.
    return readBig(o.body, int(o.count), index, tableOffset);
}

// ---- references and classes ----

bool Graph::archiveRef(quint64 index, quint64& plistRef)
{
    // Every UID is bounds-checked against $objects before its ref is read.
    if (index >= archiveCount)
        return damaged("an archive reference is out of range");
    return refAt(archiveRefs, index, plistRef);
}

bool Graph::uidOf(const Object& o, quint64& index)
{
    if (o.type != bplist::Uid)
        return damaged("an object reference has the wrong type");
    return readBig(o.body, int(o.count), index, tableOffset);
}

bool Graph::classOf(const Dictionary& dict, const ClassInfo*& info)
{
    quint64 valueRef = 0;
    // Every archived object dictionary must name its class through $class.
    if (!find(dict, "$class", valueRef))
        return ok() ? damaged("an archived object has no class") : false;
    Object o;
    quint64 index = 0;
    if (!object(valueRef, o) || !uidOf(o, index))
        return false;
    return classAt(index, info);
}

bool Graph::classAt(quint64 index, const ClassInfo*& info)
{
    // The last class found is answered without a map lookup, since objects of one class usually
    // come in runs.
    if (index == lastClassIndex && lastClass) {
        info = lastClass;
        return true;
    }
    if (auto it = classes.find(index); it != classes.end()) {
        info = lastClass = &it->second;
        lastClassIndex = index;
        return true;
    }
    quint64 classRef = 0;
    Dictionary cls;
    if (!archiveRef(index, classRef) || !dictionary(classRef, cls))
        return false;
    ClassInfo made;
    quint64 nameRef = 0, chainRef = 0;
    Object name;
    if (!find(cls, "$classname", nameRef))
        return ok() ? damaged("a class has no name") : false;
    if (!object(nameRef, name))
        return false;
    if (!isString(name))
        return damaged("a class name is not text");
    // text counts the name's length, then each chain name's length plus one. Name 10 with chain
    // names of 10, 8 and 8 gives 10 + 11 + 9 + 9 = 39, against the limit of 16384.
    quint64 text = name.count;
    if (text > MaxClassText)
        return damaged("a class's names are too long");
    const QString archivedName = string(name);
    if (find(cls, "$classes", chainRef)) {
        Object chain;
        if (!object(chainRef, chain))
            return false;
        if (chain.type != bplist::Array)
            return damaged("a class chain is not an array");
        for (quint64 i = 0; i < chain.count; ++i) {
            quint64 r = 0;
            Object n;
            if (!refAt(chain.body, i, r) || !object(r, n))
                return false;
            if (!isString(n))
                return damaged("a class chain holds something other than text");
            text += n.count + 1;
            if (text > MaxClassText)
                return damaged("a class's names are too long");
            made.chain.append(string(n));
        }
    }
    // A missing $classes is allowed, but damage found while looking for it is not.
    if (!ok())
        return false;
    // Ensures the chain starts with the archived name, so kindOf tries the class itself before its
    // ancestors.
    if (made.chain.isEmpty() || made.chain.front() != archivedName)
        made.chain.prepend(archivedName);
    // An unmapped name stands for itself.
    made.name = mapping.value(archivedName, archivedName);
    made.kind = kindOf(made.chain);
    // Clearing invalidates any ClassInfo pointer handed out earlier.
    if (classes.size() >= MaxCachedClasses)
        forgetClasses();
    // emplace always inserts here, because the index was not found in the map above.
    info = lastClass = &classes.emplace(index, std::move(made)).first->second;
    lastClassIndex = index;
    return true;
}

void Graph::forgetClasses()
{
    classes.clear();
    lastClass = nullptr;
    lastClassIndex = NoRef;
}

void Graph::mapClassName(const QString& archivedName, const QString& currentName)
{
    mapping.insert(archivedName, currentName);
    // Cached ClassInfo names were made under the old mapping, so all are rebuilt on demand.
    forgetClasses();
}

bool Graph::referencedObject(QAnyStringView key, quint64& index, quint64& plistRef)
{
    if (!ok() || frames.empty())
        return false;
    bool isPlain = false;
    // False for plain values, nil and out-of-range indexes; for an absent key, ok() stays true.
    return indexFor(key, index, &isPlain) && !isPlain && index != 0 && archiveRef(index, plistRef);
}

bool Graph::referencedFrame(QAnyStringView key, Frame& frame, const ClassInfo*& cls)
{
    quint64 r = 0;
    // The frame's shape is left as it was; only index and dict are filled.
    return referencedObject(key, frame.index, r) && dictionary(r, frame.dict) && classOf(frame.dict, cls);
}

bool Graph::referencedArray(QAnyStringView key, quint64& index, Object& elements)
{
    quint64 r = 0;
    Dictionary dict;
    const ClassInfo* cls = nullptr;
    // Kind Array also covers sets and ordered sets, as set by kindOf.
    return referencedObject(key, index, r) && dictionary(r, dict) && classOf(dict, cls) && cls->kind == Kind::Array
           && arrayElements(dict, elements);
}

bool Graph::arrayElements(const Dictionary& dict, Object& elements)
{
    quint64 r = 0;
    if (!find(dict, "NS.objects", r))
        return ok() ? damaged("an archived array has no elements") : false;
    if (!object(r, elements))
        return false;
    // Sets archive their members under the same key, so a property-list set is accepted too.
    if (elements.type != bplist::Array && elements.type != bplist::Set)
        return damaged("an archived array's elements are not an array");
    return true;
}

bool Graph::dictionaryEntries(const Dictionary& dict, Object& keys, Object& values)
{
    quint64 kr = 0, vr = 0;
    if (!find(dict, "NS.keys", kr) || !find(dict, "NS.objects", vr))
        return ok() ? damaged("an archived dictionary lacks its keys or values") : false;
    if (!object(kr, keys) || !object(vr, values))
        return false;
    // Equal counts let entry i pair key i with value i.
    if (keys.type != bplist::Array || values.type != bplist::Array || keys.count != values.count)
        return damaged("an archived dictionary's keys and values do not match");
    return true;
}

// ---- cycles ----

bool Graph::enter(quint64 index)
{
    // A linear search of the path is bounded, since the path never exceeds MaxNesting.
    if (std::find(visiting.begin(), visiting.end(), index) != visiting.end())
        return damaged("objects refer to themselves in a cycle");
    if (visiting.size() >= size_t(MaxNesting))
        return damaged("objects are nested too deeply");
    // Each entered object spends from the budget; a failed spend refuses the object.
    if (!spend())
        return false;
    visiting.push_back(index);
    return true;
}

// ---- values ----

QVariant Graph::valueAt(quint64 index)
{
    // Index 0 is nil, which is an empty QVariant and spends nothing.
    if (!ok() || index == 0)
        return {};
    if (!enter(index))
        return {};
    QVariant result;
    quint64 r = 0;
    Object o;
    // A dictionary is an archived object with a class; anything else in $objects is a plain
    // scalar.
    if (archiveRef(index, r) && object(r, o)) {
        if (o.type == bplist::Dict) {
            Dictionary dict{o.count, o.body};
            const ClassInfo* cls = nullptr;
            if (classOf(dict, cls))
                result = objectValue(dict, cls->kind);
        } else {
            result = scalar(o);
        }
    }
    // leave() pairs with the successful enter() on every path, so the path stays correct after
    // damage.
    leave();
    // Damage anywhere below discards the partly built value.
    return ok() ? result : QVariant();
}

QVariant Graph::objectValue(const Dictionary& dict, Kind kind)
{
    switch (kind) {
    case Kind::Array:
        return arrayValue(dict);
    case Kind::Dictionary:
        return dictionaryValue(dict);
    case Kind::Date:
        return dateValue(dict);
    case Kind::String:
    case Kind::Data:
        return stringOrDataValue(dict, kind);
    case Kind::Color: {
        const std::optional<QColor> color = colorOf(dict);
        return color ? QVariant(*color) : QVariant();
    }
    case Kind::Null:
    case Kind::Other:
        return {};
    }
    // Reached only for a value outside the enum.
    return {};
}

QVariant Graph::arrayValue(const Dictionary& dict)
{
    Object elements;
    if (!arrayElements(dict, elements))
        return {};
    QVariantList list;
    // Stops as soon as an element's decoding records damage.
    for (quint64 i = 0; i < elements.count && ok(); ++i) {
        quint64 er = 0, index = 0;
        Object uid;
        if (!refAt(elements.body, i, er) || !object(er, uid) || !uidOf(uid, index))
            return {};
        // A nil element (index 0) becomes an empty QVariant, so positions are kept.
        list.append(valueAt(index));
    }
    return ok() ? QVariant(list) : QVariant();
}

QVariant Graph::dictionaryValue(const Dictionary& dict)
{
    Object keys, values;
    if (!dictionaryEntries(dict, keys, values))
        return {};
    QVariantMap map;
    for (quint64 i = 0; i < keys.count && ok(); ++i) {
        quint64 k = 0, v = 0, ki = 0, vi = 0;
        Object ko, vo;
        if (!refAt(keys.body, i, k) || !object(k, ko) || !uidOf(ko, ki) || !refAt(values.body, i, v)
            || !object(v, vo) || !uidOf(vo, vi))
            return {};
        // Keys are decoded as full archived objects, and only text keys are accepted.
        const QVariant key = valueAt(ki);
        if (!ok())
            return {};
        if (key.typeId() != QMetaType::QString) {
            damaged("an archived dictionary has a key that is not text");
            return {};
        }
        // QVariantMap::insert replaces an earlier value, so of duplicate keys the last one wins.
        map.insert(key.toString(), valueAt(vi));
    }
    return ok() ? QVariant(map) : QVariant();
}

QVariant Graph::dateValue(const Dictionary& dict)
{
    Object o;
    double seconds = 0;
    if (!requiredObject(dict, "NS.time", "an archived date has no time", o))
        return {};
    // NS.time may be stored as a real or an integer count of seconds; dateFrom converts either.
    if (o.type == bplist::Real) {
        if (!real(o, seconds))
            return {};
    } else if (o.type == bplist::Int) {
        qint64 v = 0;
        if (!integer(o, v))
            return {};
        seconds = double(v);
    } else {
        damaged("an archived date's time is not a number");
        return {};
    }
    return dateFrom(seconds);
}

QVariant Graph::stringOrDataValue(const Dictionary& dict, Kind kind)
{
    Object o;
    const char* const key = kind == Kind::String ? "NS.string" : "NS.data";
    if (!requiredObject(dict, key, "an archived string or data object is empty", o))
        return {};
    // The string or data may be a reference to another archived object, decoded through valueAt
    // with its cycle checks.
    if (o.type == bplist::Uid) {
        quint64 index = 0;
        return uidOf(o, index) ? valueAt(index) : QVariant();
    }
    if ((kind == Kind::String && !isString(o)) || (kind == Kind::Data && o.type != bplist::Data)) {
        damaged("an archived string or data object has the wrong type");
        return {};
    }
    return scalar(o);
}

// The object a key of an archived dictionary must hold; a missing key
// marks the archive damaged.
bool Graph::requiredObject(const Dictionary& dict, const char* key, const char* missing, Object& o)
{
    quint64 r = 0;
    if (!find(dict, key, r)) {
        // A failed lookup that already recorded damage keeps that message.
        if (ok())
            damaged(missing);
        return false;
    }
    return object(r, o);
}

std::optional<double> Graph::number(const Dictionary& dict, const char* key)
{
    quint64 r = 0;
    Object o;
    // Absent, damaged and wrongly typed values all answer nullopt alike.
    if (!find(dict, key, r) || !object(r, o))
        return std::nullopt;
    if (o.type == bplist::Int) {
        qint64 v = 0;
        return integer(o, v) ? std::optional<double>(double(v)) : std::nullopt;
    }
    if (o.type == bplist::Real) {
        double v = 0;
        return real(o, v) ? std::optional<double>(v) : std::nullopt;
    }
    return std::nullopt;
}

// Colour components as text ("0.1 0.2 0.3 1"), possibly NUL-terminated.
std::optional<QList<double>> Graph::components(const Dictionary& dict, const char* key)
{
    quint64 r = 0;
    Object o;
    // Only Data up to MaxColorText bytes is taken, and its length is spent from the byte budget
    // before it is copied.
    if (!find(dict, key, r) || !object(r, o) || o.type != bplist::Data || o.count > quint64(MaxColorText)
        || !spendBytes(o.count))
        return std::nullopt;
    // bytes is the file's data; body is the payload's offset in it.
    QByteArray text(reinterpret_cast<const char*>(bytes + o.body), qsizetype(o.count));
    // Trailing NULs would otherwise make the last number fail to parse.
    while (text.endsWith('\0'))
        text.chop(1);
    QList<double> values;
    // simplified() collapses runs of whitespace, so "0.1  0.2 0.3\n" splits into three parts.
    // Empty text splits into one empty part, which fails to parse.
    for (const QByteArray& part : text.simplified().split(' ')) {
        bool parsed = false;
        const double v = part.toDouble(&parsed);
        if (!parsed || !std::isfinite(v))
            return std::nullopt;
        // Out-of-range components are clamped, so 1.2 becomes 1.0.
        values.append(std::clamp(v, 0.0, 1.0));
    }
    return values;
}

std::optional<QColor> Graph::colorOf(const Dictionary& dict)
{
    const std::optional<double> space = number(dict, "NSColorSpace");
    if (!space)
        return std::nullopt;
    if (*space == ColorSpaceCalibratedRGB || *space == ColorSpaceDeviceRGB) {
        const auto c = components(dict, "NSRGB");
        // RGB takes three components, with an optional fourth for alpha that defaults to 1.
        if (!c || c->size() < 3 || c->size() > 4)
            return std::nullopt;
        return QColor::fromRgbF(float((*c)[0]), float((*c)[1]), float((*c)[2]), c->size() == 4 ? float((*c)[3]) : 1.0f);
    }
    if (*space == ColorSpaceCalibratedWhite || *space == ColorSpaceDeviceWhite) {
        const auto c = components(dict, "NSWhite");
        // White takes a grey level, with an optional alpha.
        if (!c || c->size() < 1 || c->size() > 2)
            return std::nullopt;
        const float w = float((*c)[0]);
        return QColor::fromRgbF(w, w, w, c->size() == 2 ? float((*c)[1]) : 1.0f);
    }
    // Any other colour space gives no colour, so objectValue answers an empty QVariant.
    return std::nullopt;
}

// ---- side by side ----

void Graph::refill(quint64 bytesWanted)
{
    // Outside a batch, this adds nothing.
    if (ordered)
        cutSlices(bytesWanted);
}

// Stopping early is sound: the elements before this one only ever spend
// more, so read one after another this element would have run out by now too.
void Graph::cutSlices(quint64 bytesWanted, bool whole)
{
    // whole makes both slices NoRef, so the min below gives everything that is left.
    const quint64 ObjectSlice = whole ? NoRef : 4096;
    const quint64 ByteSlice = whole ? NoRef : quint64(1) << 16;
    // Only the spending since the last publish is added, so the tree counts each object and byte
    // once. With 5000 objects spent and 4096 published, 904 are added.
    const quint64 objects = partObjects(), copied = partBytes();
    ordered->publish(orderedAt, objects - objectsPublished, copied - bytesPublished);
    objectsPublished = objects;
    bytesPublished = copied;
    // Only what earlier positions left is shared; later elements never limit this one.
    const auto [objectsLeft, bytesLeft] = ordered->leftFor(orderedAt);
    // With 10000 left and 5000 spent, the slice is 4096; with 6000 left, 1000; with 5000 or less,
    // 0.
    budget = objectsLeft > objects ? std::min(ObjectSlice, objectsLeft - objects) : 0;
    // A byte slice is at least bytesWanted, so one large read fits in one slice when enough is
    // left.
    byteBudget = bytesLeft > copied ? std::min(std::max(ByteSlice, bytesWanted), bytesLeft - copied) : 0;
}

void Graph::takePart(OrderedBudget* batch, size_t position)
{
    // The previous part's final spending is published before the reader moves on.
    if (ordered)
        cutSlices(0); // the last of it told
    // A null batch ends batch work.
    ordered = batch;
    orderedAt = position;
    // The part's spending is counted from the reader's totals at this point.
    objectsFrom = spent;
    bytesFrom = bytesSpent;
    objectsPublished = bytesPublished = 0;
    // Zeroed, so nothing is spent in the new part before a slice is cut for it.
    budget = byteBudget = 0;
}

} // namespace sv::keyedarchive
