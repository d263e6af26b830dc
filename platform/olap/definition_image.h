#pragma once
// A cube file without its facts, as the bytes of a cube file: what a server keeps as a published
// cube's definition. Made by SQLite from the file's own tables (every one but the facts' rows
// copied as they are), in memory, without reading the cube into objects or writing a file.
//
//   const QByteArray definition = definitionImage(cubeFile, context);

#include <QByteArray>
#include <QString>

namespace vt::olap {

// Raises the layer's error, after `context`, when the file cannot be read.
QByteArray definitionImage(const QString& cubeFile, const QString& context);

}  // namespace vt::olap
