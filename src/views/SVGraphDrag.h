#pragma once

// Dragging a graph out of the window as an image.

#include <QDateTime>
#include <QImage>
#include <QString>

class QMimeData;
class QWidget;

namespace sv {

// The data of a drag of a graph: PNG, TIFF and, when the file could be
// written, the URL of a PNG file "skyvane_<time>.png" (time: now) in a
// private temporary folder. *file gets that file's path (empty when none).
QMimeData* graphDragData(const QImage& image, const QDateTime& now, QString* file = nullptr);
// True for the data of a graph drag: our own windows refuse to take it.
bool isGraphDrag(const QMimeData* data);
// The folder drag files go into (made on first use, private to the user,
// removed with its files at quit or by removeGraphDragFolder()).
QString graphDragFolder();
void removeGraphDragFolder();
// Drags image out of source with data, as a copy, until it is dropped or
// given up; a given-up drag's file (data's PNG file) is removed.
void dragGraphImage(QWidget* source, const QImage& image, QMimeData* data, const QString& file = {});

} // namespace sv
