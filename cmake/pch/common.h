// The headers nearly every translation unit of the tree includes, precompiled once and reused by
// every library and test (vt_library and vt_test in cmake/VtTargets.cmake). Only outside headers
// belong here: a header of the tree would rebuild everything whenever it changes.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <QDomDocument>
