#include "ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/Constants.h"
#include "core/FileIO.h"
#include "core/StringCopyWarnings.h"

namespace travesa::ui {

SingleInstanceGuard::SingleInstanceGuard(const QString& folder, QObject* parent)
    : QObject(parent), folder_(QDir(folder).absolutePath()) {
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstanceGuard::onConnection);
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

QString SingleInstanceGuard::serverName(const QString& folder) {
    QByteArray id = QDir(folder).absolutePath().toUtf8();
    QByteArray hash = QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("travesa-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

bool SingleInstanceGuard::claim(const QStringList& arguments) {
    if (first_) return true;
    lock_ = std::make_unique<QLockFile>(folder_ + QStringLiteral("/.Travesa.lock"));
    // A lock left by a copy that died is taken over (QLockFile checks the pid).
    lock_->setStaleLockTime(0);
    // A folder where no lock can be made (read-only install) runs unguarded
    // rather than never starting.
    if (lock_->tryLock(0) || lock_->error() != QLockFile::LockFailedError) {
        first_ = true;
        const QString name = serverName(folder_);
        QLocalServer::removeServer(name);  // a socket file left by a copy that died
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        server_.listen(name);
        return true;
    }
    lock_.reset();
    QLocalSocket socket;
    socket.connectToServer(serverName(folder_));
    if (socket.waitForConnected(2000)) {
        QByteArray data;
        for (const QString& a : arguments) data += a.toUtf8() + '\0';
        socket.write(data);
        socket.waitForBytesWritten(2000);
        socket.disconnectFromServer();
    }
    return false;
}

void SingleInstanceGuard::onConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, [this, socket] {
            QByteArray data = socket->readAll();
            QStringList args;
            for (const QByteArray& part : data.split('\0'))
                if (!part.isEmpty()) args << QString::fromUtf8(part);
            socket->deleteLater();
            emit anotherStarted(args);
        });
        if (socket->state() != QLocalSocket::ConnectedState) {
            // Already gone: what it sent is buffered.
            emit socket->disconnected();
        }
    }
}

bool takeProgramFolder(SingleInstanceGuard& guard, const QStringList& arguments, Prompter& prompter) {
    if (guard.claim(arguments)) {
        markRunStart();
        return true;
    }
    TRAVESA_STRING_COPY_WARNINGS_OFF
    const std::string text = std::string(NombreProducto) + " ya se está ejecutando en esta carpeta";
    TRAVESA_STRING_COPY_WARNINGS_ON
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    prompter.message(NombreProducto, text, MsgIcon::Information);
    return false;
}

}  // namespace travesa::ui
