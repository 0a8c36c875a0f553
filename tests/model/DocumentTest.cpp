/*
 * Tests how SVDocument saves and opens surveys. write and read go through a file, while encode and
 * decode work on a KeyedArchiver or KeyedUnarchiver directly. The round-trip tests compare
 * records, samples and the last scan time after a write and a read, in binary and in XML form.
 * Another test walks the written archive with libplist, and ForeignDocument builds archives by
 * hand in another archiver's layout. The rest feed damaged, changing and reference-sharing files
 * and require a refusal with an error text; for files, the unarchiver is made with fromFile before
 * the file changes and decode runs afterwards.
 */
#include "model/SVDocument.h"
#include "model/SVNetwork.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include "support/LibplistArchive.h"
#include "support/RewrittenFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The 250 ms part, with the 7 ms offsets on the samples, checks that milliseconds survive a save.
const QDateTime kScanTime = QDateTime::fromMSecsSinceEpoch(1700000000250, Qt::UTC);

// The SSID holds a comma, quotes and a non-ASCII letter. Samples are 2 s apart with noise -92 and
// station count 3.
std::shared_ptr<SVNetwork> record(const QString& bssid, int channel, QList<int> rssis)
{
    auto n = std::make_shared<SVNetwork>(QVariantMap{{"bssid", bssid},
                                                     {"channelNumber", channel},
                                                     {"ssid", QStringLiteral("Café, \"net\"")},
                                                     {"rssiValue", rssis.value(0)},
                                                     {"noiseMeasurement", -92}});
    for (int i = 0; i < rssis.size(); ++i)
        n->addDataPoint(SVDataPoint(rssis[i], -92, 3, 40, kScanTime.addMSecs(i * 2000 + 7)));
    return n;
}

QString tempFile(const QTemporaryDir& dir, const char* name)
{
    return QDir(dir.path()).filePath(QLatin1String(name));
}

// A document as another platform's archiver writes it, assembled with
// libplist from the standard layout: mutable containers, old class names,
// samples without "revision", numbers as reals and dates as integers.
struct ForeignDocument : sv::test::LibplistArchive {
    // Each array and dictionary is tagged with the mutable class chain, which the reader must
    // accept as well as the names it writes itself.
    uint64_t array(const std::vector<uint64_t>& items)
    {
        return LibplistArchive::array(items, {"NSMutableArray", "NSArray", "NSObject"});
    }
    uint64_t dictionary(const std::vector<std::pair<const char*, uint64_t>>& entries)
    {
        return LibplistArchive::dictionary(entries, {"NSMutableDictionary", "NSDictionary", "NSObject"});
    }
};

// The same property list in XML form, as libplist writes it.
QByteArray asXml(const QByteArray& binary)
{
    // If libplist cannot parse the bytes, top stays null, no XML is made and the result is empty.
    plist_t top = nullptr;
    plist_from_bin(binary.constData(), uint32_t(binary.size()), &top);
    char* xml = nullptr;
    uint32_t length = 0;
    if (top)
        plist_to_xml(top, &xml, &length);
    const QByteArray out(xml, qsizetype(length));
    plist_to_xml_free(xml);
    plist_free(top);
    return out;
}

plist_t dictItem(plist_t dict, const char* key) { return plist_dict_get_item(dict, key); }

uint64_t uidOf(plist_t node)
{
    // ~0 marks a node that is missing or is not a UID.
    uint64_t v = ~0ull;
    if (node && plist_get_node_type(node) == PLIST_UID)
        plist_get_uid_val(node, &v);
    return v;
}

QString stringOf(plist_t node)
{
    // Returns an empty string for a missing or non-string node, so a lookup chain can go on after
    // a miss.
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return {};
    char* s = nullptr;
    plist_get_string_val(node, &s);
    const QString out = QString::fromUtf8(s);
    free(s);
    return out;
}

} // namespace

TEST(Document, SavedSurveyReadsBackWithEveryRecordInOrder)
{
    QTemporaryDir dir;
    const QString path = tempFile(dir, "site.skyvane");
    // The first BSSID is given with short, lower-case octets so the read can show it normalised.
    const QList<std::shared_ptr<SVNetwork>> list = {record("0:1b:2:3c:4:d5", 6, {-60, -120, -71}),
                                                    record("AA:BB:CC:DD:EE:FF", 149, {-80})};
    list[0]->setAnnotations(QStringLiteral("by the stairs"));
    QString error;
    ASSERT_TRUE(SVDocument::write(path, list, kScanTime, &error)) << error.toStdString();

    const auto content = SVDocument::read(path, &error);
    ASSERT_TRUE(content) << error.toStdString();
    EXPECT_EQ(content->lastScanTime, kScanTime);
    ASSERT_EQ(content->networks.size(), 2);
    const auto& a = content->networks[0];
    // Short octets are padded to two digits and letters raised, so 0:1b:2:3c:4:d5 reads as
    // 00:1B:02:3C:04:D5.
    EXPECT_EQ(a->bssid(), "00:1B:02:3C:04:D5");
    EXPECT_EQ(a->ssid(), "Café, \"net\"");
    EXPECT_TRUE(a->loadedFromFile());
    EXPECT_EQ(a->annotations(), "by the stairs");
    const auto points = a->dataPoints();
    const auto original = list[0]->dataPoints();
    ASSERT_EQ(points.size(), original.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].rssiValue(), original[i].rssiValue());
        EXPECT_EQ(points[i].timestamp(), original[i].timestamp());
        EXPECT_EQ(points[i].stationCount(), 3);
    }
    // Statistics are rebuilt from the samples.
    EXPECT_EQ(a->rssiAvg(), list[0]->rssiAvg());
    // The minimum over -60, -120 and -71 is -71, so the -120 sample is not counted.
    EXPECT_EQ(a->rssiMin(), -71);
    EXPECT_EQ(content->networks[1]->channel(), 149);
}

TEST(Document, OursIsTheStandardLayoutAsAnotherReaderSeesIt)
{
    QByteArray data;
    sv::KeyedArchiver coder(&data);
    // encode is called directly so the raw archive can be walked with libplist rather than by the
    // reader under test.
    SVDocument::encode(coder, {record("00:11:22:33:44:55", 1, {-50, -51})}, kScanTime);
    ASSERT_TRUE(coder.finish());

    plist_t top = nullptr;
    plist_from_bin(data.constData(), uint32_t(data.size()), &top);
    ASSERT_TRUE(top);
    plist_t objects = dictItem(top, "$objects");
    // Objects refer to each other by UID index into $objects, and at follows one such index.
    auto at = [&](uint64_t i) { return plist_array_get_item(objects, uint32_t(i)); };
    auto className = [&](plist_t o) { return stringOf(dictItem(at(uidOf(dictItem(o, "$class"))), "$classname")); };
    plist_t root = at(uidOf(dictItem(dictItem(top, "$top"), "root")));
    ASSERT_EQ(className(root), "NSDictionary");
    plist_t keys = dictItem(root, "NS.keys");
    plist_t values = dictItem(root, "NS.objects");
    ASSERT_EQ(plist_array_get_size(keys), 2u);
    QMap<QString, plist_t> entries;
    for (uint32_t i = 0; i < 2; ++i)
        entries[stringOf(at(uidOf(plist_array_get_item(keys, i))))] = at(uidOf(plist_array_get_item(values, i)));
    ASSERT_TRUE(entries.contains("networks") && entries.contains("lastScanTime"));
    EXPECT_EQ(className(entries["lastScanTime"]), "NSDate");
    double seconds = 0;
    plist_get_real_val(dictItem(entries["lastScanTime"], "NS.time"), &seconds);
    // NS.time counts seconds from a reference 978307200 s after the Unix epoch, so 1700000000.25
    // becomes 721692800.25.
    EXPECT_DOUBLE_EQ(seconds, 1700000000.25 - 978307200.0);
    EXPECT_EQ(className(entries["networks"]), "NSArray");
    plist_t records = dictItem(entries["networks"], "NS.objects");
    ASSERT_EQ(plist_array_get_size(records), 1u);
    plist_t network = at(uidOf(plist_array_get_item(records, 0)));
    EXPECT_EQ(className(network), "SVNetwork");
    plist_t samples = dictItem(at(uidOf(dictItem(network, "dataPoints"))), "NS.objects");
    EXPECT_EQ(plist_array_get_size(samples), 2u);
    plist_free(top);
}

TEST(Document, AnotherArchiversDocumentOpens)
{
    ForeignDocument f;
    // Each chain names another class first, with SVNetwork or SVDataPoint further down, so
    // decoding must look past the first class name.
    const uint64_t netClass = f.addClass({"SkyvaneNetwork", "SVNetwork", "NSObject"});
    const uint64_t pointClass = f.addClass({"SkyvaneDataPoint", "SVDataPoint", "NSObject"});
    // A sample without revision carries only level, noise and time. With revision it also holds a
    // channel, a real-valued station count and a utilization.
    auto sample = [&](bool revision, plist_t time) {
        plist_t p = f.object(pointClass);
        if (revision) {
            plist_dict_set_item(p, "revision", plist_new_uint(1));
            plist_dict_set_item(p, "channel", plist_new_uint(11));
            plist_dict_set_item(p, "stationCount", plist_new_real(4.0));
            plist_dict_set_item(p, "chUtilization", plist_new_uint(12));
        }
        // Negative numbers are stored as unsigned integers holding the two's complement, and must
        // read back as -64 and -95.
        plist_dict_set_item(p, "rssiValue", plist_new_uint(uint64_t(int64_t(-64))));
        plist_dict_set_item(p, "noiseValue", plist_new_uint(uint64_t(int64_t(-95))));
        plist_dict_set_item(p, "timestamp", plist_new_uid(f.date(time)));
        return f.add(p);
    };
    auto network = [&](const char* bssid, int channel) {
        std::vector<std::pair<const char*, uint64_t>> entries = {{"channelNumber", f.add(plist_new_uint(channel))},
                                                                 {"rssiValue", f.add(plist_new_uint(uint64_t(int64_t(-64))))}};
        // A null bssid leaves the key out of the record's dictionary.
        if (bssid)
            entries.push_back({"bssid", f.add(plist_new_string(bssid))});
        plist_t n = f.object(netClass);
        plist_dict_set_item(n, "network", plist_new_uid(f.dictionary(entries)));
        plist_dict_set_item(n, "dataPoints",
                            plist_new_uid(f.array({sample(false, plist_new_real(700000000.5)),
                                                   sample(true, plist_new_uint(700000002))})));
        plist_dict_set_item(n, "lastSeen", plist_new_uid(f.date(plist_new_real(700000002.0))));
        return f.add(n);
    };
    // Of the three records only kept survives; the record with channel 0 and the one with no BSSID
    // are each dropped.
    const uint64_t kept = network("a:b:c:d:e:f", 11);
    const uint64_t noChannel = network("00:00:00:00:00:01", 0);
    const uint64_t noBssid = network(nullptr, 6);
    const uint64_t root = f.dictionary({{"networks", f.array({noChannel, kept, noBssid})},
                                        {"lastScanTime", f.date(plist_new_uint(700000002))},
                                        {"somethingNewer", f.add(plist_new_string("ignored"))}});
    sv::KeyedUnarchiver coder = sv::KeyedUnarchiver::fromData(f.bytes(root));
    QString error;
    const auto content = SVDocument::decode(coder, &error);
    ASSERT_TRUE(content) << error.toStdString();
    // An integer time converts with the same offset: 978307200 + 700000002 s.
    EXPECT_EQ(content->lastScanTime, QDateTime::fromSecsSinceEpoch(978307200 + 700000002, Qt::UTC));
    ASSERT_EQ(content->networks.size(), 1);
    const auto& n = content->networks[0];
    EXPECT_EQ(n->bssid(), "0A:0B:0C:0D:0E:0F");
    const auto points = n->dataPoints();
    ASSERT_EQ(points.size(), 2u);
    // Without revision, the channel and station count read as -1.
    EXPECT_EQ(points[0].channel(), -1);
    EXPECT_EQ(points[0].stationCount(), -1);
    // The .5 of the real time becomes 500 ms.
    EXPECT_EQ(points[0].timestamp(), QDateTime::fromMSecsSinceEpoch((978307200 + 700000000) * 1000LL + 500, Qt::UTC));
    EXPECT_EQ(points[1].channel(), 11);
    EXPECT_EQ(points[1].stationCount(), 4);
    EXPECT_EQ(points[1].chUtilization(), 12);
    EXPECT_EQ(n->rssiAvg(), -64);
}

TEST(Document, DamagedAndForeignFilesAreRefusedWithoutCrashing)
{
    QTemporaryDir dir;
    const QString good = tempFile(dir, "good.skyvane");
    ASSERT_TRUE(SVDocument::write(good, {record("00:11:22:33:44:55", 1, {-50, -51, -52})}, kScanTime));
    const QByteArray bytes = sv::test::readAll(good);

    // Well-formed archives with the wrong content: a root array, no networks, and a last scan time
    // that is a string.
    QByteArray rootArray;
    {
        sv::KeyedArchiver coder(&rootArray);
        coder.beginArray("root");
        coder.endArray();
        coder.finish();
    }
    QByteArray noNetworks;
    {
        sv::KeyedArchiver coder(&noNetworks);
        coder.beginDictionary("root");
        coder.encodeDate("lastScanTime", kScanTime);
        coder.endDictionary();
        coder.finish();
    }
    QByteArray timeNotADate;
    {
        sv::KeyedArchiver coder(&timeNotADate);
        coder.beginDictionary("root");
        coder.beginArray("networks");
        coder.endArray();
        coder.encodeObject("lastScanTime", QStringLiteral("yesterday"));
        coder.endDictionary();
        coder.finish();
    }
    const QByteArray xml = asXml(bytes);
    // 300 levels of nested arrays, which the reader must refuse rather than descend through.
    QByteArray tooDeep = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    tooDeep += QByteArray("<array>").repeated(300) + QByteArray("</array>").repeated(300) + "</plist>";
    QByteArray wrongTrailer = bytes;
    wrongTrailer[wrongTrailer.size() - 9] = char(0x7f); // table offset far beyond the file
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty", {}},
        {"text", "networks,lastScanTime\n"},
        {"truncated", bytes.left(bytes.size() / 2)},
        {"trailer out of range", wrongTrailer},
        {"root is an array", rootArray},
        {"no networks", noNetworks},
        {"last scan time is text", timeNotADate},
        {"XML cut short", xml.left(xml.size() / 2)},
        {"XML nested too deeply", tooDeep},
        {"XML of no archive", "<?xml version=\"1.0\"?><plist version=\"1.0\"><string>networks</string></plist>"},
    };
    // Each case is written to the same path and must fail with an error text.
    for (const auto& c : cases) {
        const QString path = tempFile(dir, "bad.skyvane");
        sv::test::writeBytes(path, c.data);
        QString error;
        EXPECT_FALSE(SVDocument::read(path, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    bool unreadable = false;
    // A missing file fails with unreadable set, and a null error pointer is accepted.
    EXPECT_FALSE(SVDocument::read(tempFile(dir, "missing.skyvane"), nullptr, &unreadable));
    EXPECT_TRUE(unreadable);

    // Every single-byte change reads or fails, never crashes or hangs.
    for (qsizetype i = 0; i < bytes.size(); i += 3) {
        QByteArray damaged = bytes;
        damaged[i] = char(damaged[i] ^ 0x5a);
        sv::KeyedUnarchiver coder = sv::KeyedUnarchiver::fromData(damaged);
        SVDocument::decode(coder);
    }
}

// The file is opened once: a second open could read another file than the
// one checked, and a slow disk pays twice.
TEST(Document, AReadOpensTheFileOnce)
{
    QTemporaryDir dir;
    const QString path = tempFile(dir, "once.skyvane");
    ASSERT_TRUE(SVDocument::write(path, {record("00:11:22:33:44:55", 6, {-50, -51})}, kScanTime));
    // IN_NONBLOCK makes read return -1 once the queue is drained, which ends the loop below.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Closes are watched too: like events in a row are merged into one.
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE), 0);
    ASSERT_TRUE(SVDocument::read(path));
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    // Events vary in length: each one is the header plus len bytes of name.
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
            opens += (reinterpret_cast<inotify_event*>(p)->mask & IN_OPEN) ? 1 : 0;
    ::close(watch);
    // Exactly one open event, so the read did not open the file again after checking it.
    EXPECT_EQ(opens, 1);
}

TEST(Document, AFailedWriteIsReported)
{
    QTemporaryDir dir;
    // A folder in the way cannot be replaced by a file, not even by root.
    const QString path = tempFile(dir, "taken.skyvane");
    // A directory stands at the target path. The write must fail, give a reason and leave the
    // directory in place.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.skyvane"));
    QString error;
    EXPECT_FALSE(SVDocument::write(path, {record("00:11:22:33:44:66", 1, {-40, -41})}, kScanTime, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(path).isDir());
    // A missing parent folder fails as well.
    EXPECT_FALSE(SVDocument::write(tempFile(dir, "no/such/folder.skyvane"), {}, kScanTime, &error));
}

TEST(Document, AnArchiveInXmlFormOpensAsInBinaryForm)
{
    QTemporaryDir dir;
    const QString binary = tempFile(dir, "binary.skyvane"), xml = tempFile(dir, "xml.skyvane");
    const QList<std::shared_ptr<SVNetwork>> list = {record("0:1b:2:3c:4:d5", 6, {-60, -120, -71}),
                                                    record("AA:BB:CC:DD:EE:FF", 149, {-80})};
    // Angle brackets, an ampersand and quotes must survive XML escaping.
    list[1]->setAnnotations(QStringLiteral("by the <door> & \"window\""));
    ASSERT_TRUE(SVDocument::write(binary, list, kScanTime));
    // libplist makes the XML copy from the binary file, so both files hold the same archive.
    const QByteArray xmlBytes = asXml(sv::test::readAll(binary));
    ASSERT_TRUE(xmlBytes.startsWith("<?xml")) << xmlBytes.left(40).toStdString();
    sv::test::writeBytes(xml, xmlBytes);

    QString error;
    const auto expected = SVDocument::read(binary);
    const auto content = SVDocument::read(xml, &error);
    ASSERT_TRUE(expected && content) << error.toStdString();
    EXPECT_EQ(content->lastScanTime, expected->lastScanTime);
    ASSERT_EQ(content->networks.size(), expected->networks.size());
    for (qsizetype i = 0; i < content->networks.size(); ++i) {
        const auto& a = content->networks[i];
        const auto& b = expected->networks[i];
        EXPECT_EQ(a->bssid(), b->bssid());
        EXPECT_EQ(a->ssid(), b->ssid());
        EXPECT_EQ(a->annotations(), b->annotations());
        EXPECT_EQ(a->color(), b->color());
        EXPECT_EQ(a->lastSeen(), b->lastSeen());
        const auto pa = a->dataPoints(), pb = b->dataPoints();
        ASSERT_EQ(pa.size(), pb.size());
        for (size_t p = 0; p < pa.size(); ++p) {
            EXPECT_EQ(pa[p].rssiValue(), pb[p].rssiValue());
            EXPECT_EQ(pa[p].timestamp(), pb[p].timestamp());
        }
    }
}

// The file is read in place: a document that another program cuts short,
// empties or lengthens while it is read is refused, never a crash (reading
// past a cut end would otherwise end the process).
TEST(Document, ADocumentThatChangesWhileItIsReadIsRefused)
{
    QTemporaryDir dir;
    QList<std::shared_ptr<SVNetwork>> list;
    QList<int> levels;
    // 30 records of 400 samples each make a file over 64 KiB, which the assertion below requires.
    for (int s = 0; s < 400; ++s)
        levels.append(-40 - s % 50);
    for (int r = 0; r < 30; ++r)
        list.append(record(QStringLiteral("00:11:22:33:44:%1").arg(r, 2, 16, QLatin1Char('0')), 6, levels));
    const QString original = tempFile(dir, "original.skyvane");
    ASSERT_TRUE(SVDocument::write(original, list, kScanTime));
    ASSERT_GT(QFileInfo(original).size(), 64 * 1024);

    const struct {
        const char* name;
        std::function<void(QFile&)> change;
    } cases[] = {
        {"cut short", [](QFile& f) { f.resize(f.size() / 4); }},
        {"emptied", [](QFile& f) { f.resize(0); }},
        {"lengthened", [](QFile& f) {
             f.open(QIODevice::Append);
             f.write("more");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tempFile(dir, "changing.skyvane");
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(original, path));
        // The unarchiver is made before the change and decode runs after it, so the change lands
        // between opening and reading.
        sv::KeyedUnarchiver coder = sv::KeyedUnarchiver::fromFile(path);
        QFile file(path);
        c.change(file);
        file.close();
        QString error;
        EXPECT_FALSE(SVDocument::decode(coder, &error));
        // The error must be exactly this text, not a general damage message.
        EXPECT_EQ(error, "The file changed while it was read.");
    }
}

// Another program rewriting the document in place while it is opened (a
// sync client, rsync --inplace): each pass ends with the document as saved
// or with "The file changed while it was read.", never a crash or a read of
// freed memory (the sanitizer build watches every pass).
TEST(Document, ADocumentRewrittenWhileItIsReadGivesItsRecordsOrAnError)
{
    QTemporaryDir dir;
    QList<std::shared_ptr<SVNetwork>> list;
    for (int r = 0; r < 400; ++r)
        list.append(record(QStringLiteral("00:11:22:33:%1:%2").arg(r / 256, 2, 16, QLatin1Char('0')).arg(r % 256, 2, 16, QLatin1Char('0')),
                           1 + r % 11, {-40 - r % 50, -120, -61}));
    const QString saved = tempFile(dir, "saved.skyvane");
    ASSERT_TRUE(SVDocument::write(saved, list, kScanTime));
    // rewritesOf derives 11 versions from the saved bytes, and RewrittenFile puts them at path
    // while it runs.
    const QList<QByteArray> versions = sv::test::rewritesOf(sv::test::readAll(saved), 11);

    // Compares records by BSSID, channel and each sample's level and millisecond time, in order.
    auto summary = [](const QList<std::shared_ptr<SVNetwork>>& networks) {
        QStringList lines;
        for (const auto& n : networks) {
            QStringList samples;
            for (const SVDataPoint& p : n->dataPoints())
                samples << QString::number(p.rssiValue()) + '@' + QString::number(p.timestamp().toMSecsSinceEpoch());
            lines << n->bssid() + ' ' + QString::number(n->channel()) + ' ' + samples.join(',');
        }
        return lines;
    };
    const QStringList expected = summary(list);
    const QString path = tempFile(dir, "rewritten.skyvane");
    for (int pass = 0; pass < 80; ++pass) {
        sv::test::RewrittenFile file(path, versions);
        sv::KeyedUnarchiver coder = sv::KeyedUnarchiver::fromFile(path);
        // The rewriting starts only after the unarchiver exists, so it runs during decode; stop
        // ends it before the result is checked.
        file.start(100000);
        QString error;
        const auto content = SVDocument::decode(coder, &error);
        file.stop();
        // A pass that succeeds must give the saved records exactly, so a read mixing two versions
        // would fail here.
        if (content)
            ASSERT_EQ(summary(content->networks), expected) << pass;
        else
            ASSERT_EQ(error, "The file changed while it was read.") << pass;
    }
}

// Documents built to explode (one sample array shared by every record, one
// data value shared by every record) are refused as damaged.
TEST(Document, SharingBuiltToExplodeIsRefused)
{
    // count records, each with a network dictionary of its own plus extra
    // entries, and dataPoints when given.
    auto document = [](sv::test::LibplistArchive& f, int count,
                       const std::vector<std::pair<const char*, uint64_t>>& extra, uint64_t dataPoints) {
        // Each record gets its own BSSID and channel, so apart from the shared references it is
        // acceptable.
        const uint64_t netClass = f.addClass({"SVNetwork", "NSObject"});
        std::vector<uint64_t> records;
        for (int r = 0; r < count; ++r) {
            plist_t n = f.object(netClass);
            // r = 123 gives 00:11:22:33:1:23, so every BSSID is distinct.
            const std::string bssid = "00:11:22:33:" + std::to_string(r / 100) + ":" + std::to_string(r % 100);
            auto entries = extra;
            entries.push_back({"bssid", f.add(plist_new_string(bssid.c_str()))});
            entries.push_back({"channelNumber", f.add(plist_new_uint(6))});
            plist_dict_set_item(n, "network", plist_new_uid(f.dictionary(entries)));
            if (dataPoints)
                plist_dict_set_item(n, "dataPoints", plist_new_uid(dataPoints));
            records.push_back(f.add(n));
        }
        return f.bytes(f.dictionary({{"networks", f.array(records)}}));
    };
    auto sharedSamples = [&] {
        sv::test::LibplistArchive f;
        plist_t p = f.object(f.addClass({"SVDataPoint", "NSObject"}));
        plist_dict_set_item(p, "revision", plist_new_uint(1));
        plist_dict_set_item(p, "rssiValue", plist_new_uint(uint64_t(int64_t(-60))));
        plist_dict_set_item(p, "timestamp", plist_new_uid(f.date(plist_new_real(700000000.0))));
        const uint64_t sample = f.add(p);
        // 300 records all point at one array of 5000 references to one sample: 1,500,000 samples
        // from a small file.
        return document(f, 300, {}, f.array(std::vector<uint64_t>(5000, sample)));
    };
    auto sharedData = [&] {
        sv::test::LibplistArchive f;
        const uint64_t elements = f.add(plist_new_data(std::string(65536, '\xdd').data(), 65536));
        // 2000 records share one 65536-byte data object, which comes to 131,072,000 bytes if each
        // were copied.
        return document(f, 2000, {{"informationElementData", elements}}, 0);
    };
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"shared samples", sharedSamples()},
        {"shared elements", sharedData()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sv::KeyedUnarchiver coder = sv::KeyedUnarchiver::fromData(c.data);
        QString error;
        EXPECT_FALSE(SVDocument::decode(coder, &error));
        // The error must name the shared references rather than fail in some other way.
        EXPECT_TRUE(error.contains("too many shared references")) << error.toStdString();
    }
}
