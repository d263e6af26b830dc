#include "host/installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace vt::host {

namespace {

bool upToDate(const QFileInfo& source, const QFileInfo& target) {
    return target.exists() && target.size() == source.size() && target.lastModified() == source.lastModified();
}

// Copies one file beside its target, then renames it into place; "" or what went wrong.
QString installFile(const QString& sourcePath, const QString& targetPath) {
    const QFileInfo source(sourcePath);
    if (upToDate(source, QFileInfo(targetPath))) return {};
    if (!QDir().mkpath(QFileInfo(targetPath).absolutePath())) return QStringLiteral("cannot make the folder of ") + targetPath;
    // Named for this process, so that two programs starting at once do not write into one file.
    const QString partial = targetPath + QStringLiteral(".installing-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(partial);
    if (!QFile::copy(sourcePath, partial)) return QStringLiteral("cannot copy ") + sourcePath + QStringLiteral(" to ") + partial;
    {
        // The copy takes the source's time, so that the next start finds it up to date.
        QFile copy(partial);
        if (copy.open(QIODevice::ReadWrite)) copy.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
    }
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(partial).toStdString(), QFile::encodeName(targetPath).toStdString(), error);
    if (error) {
        QFile::remove(partial);
        return QStringLiteral("cannot replace ") + targetPath + QStringLiteral(": ") + QString::fromStdString(error.message());
    }
    return {};
}

}  // namespace

QStringList installContent(const QString& installedDir, const std::vector<InstallSource>& content) {
    QStringList problems;
    auto note = [&](const QString& problem) {
        if (!problem.isEmpty()) problems << problem;
    };
    for (const InstallSource& item : content) {
        const QFileInfo source(item.source);
        const QDir target(QDir(installedDir).filePath(item.folder));
        if (source.isFile()) {
            note(installFile(source.absoluteFilePath(), target.filePath(source.fileName())));
        } else if (source.isDir()) {
            const QDir root(source.absoluteFilePath());
            QDirIterator files(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString file = files.next();
                note(installFile(file, target.filePath(root.relativeFilePath(file))));
            }
        } else {
            note(QStringLiteral("missing ") + item.source);
        }
    }
    return problems;
}

}  // namespace vt::host
