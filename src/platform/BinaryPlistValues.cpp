/*
 * Converts a binary property list into nested QVariant values by walking its object graph
 * depth-first from the top reference. values() points the reader at the bytes, opens the trailer
 * to find the top object, sets a visit budget and calls tree(), which dispatches on the object's
 * type to scalar(), list() or map(), and these recurse back into tree(). The visiting stack holds
 * the refs on the current path, so it both detects cycles and bounds nesting. Once any step
 * reports damage the reader is no longer ok, and values() returns an invalid QVariant with the
 * reader's error.
 */
#include "platform/BinaryPlistValues.h"

#include "platform/BinaryPlistReader.h"
#include "platform/KeyedArchiverFormat.h"

#include <algorithm>
#include <vector>

namespace sv::bplist {

namespace {

class ValueReader : public Reader {
public:
    // The object at ref and everything below it.
    QVariant tree(quint64 ref)
    {
        if (!ok())
            return {};
        // Only a ref already on the current path is a cycle; a subtree shared by two parents is
        // read once per parent, each visit charged by spend() against the budget.
        if (std::find(visiting.begin(), visiting.end(), ref) != visiting.end()) {
            damaged("objects refer to themselves in a cycle");
            return {};
        }
        if (visiting.size() >= size_t(keyedarchive::MaxNesting)) {
            damaged("objects are nested too deeply");
            return {};
        }
        Object o;
        if (!spend() || !object(ref, o))
            return {};
        switch (o.type) {
        case Simple:
            // Any other nonzero low value reads as a boolean, true only for 9.
            if (o.low == 0) {
                damaged("a value is null");
                return {};
            }
            return o.low == 9;
        case Ascii:
        case Utf16:
        case Data:
        case Int:
        case Real:
        case Date:
            return scalar(o);
        case Array:
        case Set:
            return list(ref, o);
        case Dict:
            return map(ref, Dictionary{o.count, o.body});
        default:
            // UIDs belong to keyed archives.
            damaged("a value has no property-list form");
            return {};
        }
    }

private:
    QVariant list(quint64 ref, const Object& o)
    {
        QVariantList result;
        // Pushed before the children are read so one pointing back here is caught in tree();
        // popped even after damage so the stack stays balanced.
        visiting.push_back(ref);
        for (quint64 i = 0; i < o.count && ok(); ++i) {
            quint64 r = 0;
            if (refAt(o.body, i, r))
                result.append(tree(r));
        }
        visiting.pop_back();
        return ok() ? QVariant(result) : QVariant();
    }

    QVariant map(quint64 ref, const Dictionary& dict)
    {
        QVariantMap result;
        visiting.push_back(ref);
        for (quint64 i = 0; i < dict.count && ok(); ++i) {
            quint64 k = 0, v = 0;
            Object key;
            // The key object is loaded first only to check its type before it is read as a value.
            if (!refAt(dict.keys, i, k) || !refAt(dict.values(refSize), i, v) || !object(k, key))
                break;
            if (!isString(key)) {
                damaged("a dictionary key is not text");
                break;
            }
            const QVariant name = tree(k);
            const QVariant value = tree(v);
            // A later duplicate key replaces the earlier one.
            if (ok())
                result.insert(name.toString(), value);
        }
        visiting.pop_back();
        return ok() ? QVariant(result) : QVariant();
    }

    std::vector<quint64> visiting; // refs being read, for cycles
};

} // namespace

QVariant values(const QByteArray& data, QString* error)
{
    ValueReader reader;
    reader.what = "property list";
    reader.data = data;
    // Points into the reader's own copy of the data, so it stays valid as long as the reader does.
    reader.bytes = reinterpret_cast<const uchar*>(reader.data.constData());
    reader.size = quint64(data.size());
    quint64 top = 0;
    QVariant value;
    if (reader.openTrailer(top)) {
        // Every object of an honest list is reached through a reference of
        // at least a byte, so it visits fewer objects than it has bytes.
        reader.budget = 2 * reader.size + 1024;
        value = reader.tree(top);
    }
    if (error)
        *error = reader.error;
    return reader.ok() ? value : QVariant();
}

} // namespace sv::bplist
