/*
 * Builds the data for dragging a graph image out of a window, and runs the drag. graphDragData
 * writes the image as a PNG into a temporary folder that graphDragFolder makes on first use. It
 * then wraps the image and that file's path in a GraphMimeData, which converts to PNG, TIFF, a Qt
 * image, a file URL or a marker format whenever a receiver asks. dragGraphImage runs the drag with
 * a smaller preview and deletes the file when nothing took it. The folder sits in a function-local
 * static, so every drag of the run shares it until removeGraphDragFolder or application quit
 * releases it.
 */
#include "views/SVGraphDrag.h"

#include "platform/FileWriter.h"
#include "platform/NSDateFormattedStrings.h"
#include "views/SVImageRepresentations.h"

#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QPixmap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <utility>

namespace sv {

namespace {

const QString kGraphDragFormat = QStringLiteral("application/x-skyvane-graph");
const QString kPng = QStringLiteral("image/png");
const QString kTiff = QStringLiteral("image/tiff");
const QString kUriList = QStringLiteral("text/uri-list");
const QString kQtImage = QStringLiteral("application/x-qt-image");

// Each format the receiver asks for gets its data, as often as it asks.
class GraphMimeData : public QMimeData {
public:
    GraphMimeData(QImage image, QString file) : m_image(std::move(image)), m_file(std::move(file)) {}
    // The URI list is listed only when a file was written, so a receiver is never offered a link
    // to no file.
    QStringList formats() const override
    {
        QStringList f{kGraphDragFormat, kPng, kTiff, kQtImage};
        if (!m_file.isEmpty())
            f << kUriList;
        return f;
    }
    bool hasFormat(const QString& type) const override { return formats().contains(type); }

protected:
    // Nothing is cached: each request for PNG or TIFF encodes m_image again. The marker format
    // only has to exist, since isGraphDrag checks for it by name through hasFormat.
    QVariant retrieveData(const QString& type, QMetaType) const override
    {
        if (type == kPng)
            return pngRepresentation(m_image);
        if (type == kTiff)
            return tiffRepresentation(m_image);
        if (type == kQtImage)
            return m_image;
        if (type == kUriList && !m_file.isEmpty())
            return QByteArray(QUrl::fromLocalFile(m_file).toEncoded() + "\r\n");
        if (type == kGraphDragFormat)
            return QByteArray("1");
        return {};
    }

private:
    QImage m_image;
    QString m_file;
};

} // namespace

namespace {

// This run's drag files: they must outlive the drag (a receiver may read a
// dropped file later), not the run.
std::unique_ptr<QTemporaryDir>& dragFolderOfThisRun()
{
    // The static owns the folder; resetting it deletes the QTemporaryDir, which removes the folder
    // together with its files.
    static std::unique_ptr<QTemporaryDir> folder;
    return folder;
}

} // namespace

QString graphDragFolder()
{
    auto& folder = dragFolderOfThisRun();
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>(QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                                     .filePath(QStringLiteral("skyvane-XXXXXX")));
        // A folder that could not be made is dropped, so a later call tries again, and callers get
        // an empty path meaning "no file".
        if (!folder->isValid()) {
            folder.reset();
            return QString();
        }
        // The quit routine is registered once per run, even when the folder is removed and made
        // again later.
        static const bool removedAtQuit = [] {
            qAddPostRoutine(removeGraphDragFolder);
            return true;
        }();
        Q_UNUSED(removedAtQuit);
    }
    return folder->path();
}

void removeGraphDragFolder()
{
    dragFolderOfThisRun().reset();
}

QMimeData* graphDragData(const QImage& image, const QDateTime& now, QString* file)
{
    QString path;
    const QString folder = graphDragFolder();
    if (!folder.isEmpty()) {
        const QString name =
            QStringLiteral("skyvane_%1.png").arg(timeStringWithFormat(now, QStringLiteral("yyyyMMdd_HHmmss")));
        path = QDir(folder).filePath(name);
        // A file that could not be written is not offered.
        const QByteArray png = pngRepresentation(image);
        // On a failed encode or write the path is cleared, so neither *file nor the mime data
        // refers to the file.
        if (png.isEmpty() || !writeFileWhole(path, png))
            path.clear();
    }
    if (file)
        *file = path;
    return new GraphMimeData(image, path);
}

bool isGraphDrag(const QMimeData* data)
{
    return data && data->hasFormat(kGraphDragFormat);
}

void dragGraphImage(QWidget* source, const QImage& image, QMimeData* data, const QString& file)
{
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    // The preview is three quarters of the image: an 800×600 image gives 600×450, with the hot
    // spot at 300,225. An empty image gets no preview.
    const QSize small = (QSizeF(image.size()) * 0.75).toSize();
    if (!small.isEmpty()) {
        drag->setPixmap(QPixmap::fromImage(image.scaled(small, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        drag->setHotSpot(QPoint(small.width() / 2, small.height() / 2));
    }
    // Nobody took a cancelled drag's file.
    if (drag->exec(Qt::CopyAction) == Qt::IgnoreAction && !file.isEmpty())
        QFile::remove(file);
}

} // namespace sv
