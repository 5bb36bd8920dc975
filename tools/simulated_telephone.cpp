// Runs the simulated telephone on a pseudo-terminal so that the program's
// transfers can be tried without a telephone: set the program's serial port
// to the path printed, then receive, fetch recordings or send cards.
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <csignal>
#include <cstdio>
#include <thread>

#include "support/SimulatedTelephone.h"

namespace {

volatile std::sig_atomic_t quit = 0;

void usage() {
    std::fprintf(stderr,
                 "usage: simulated-telephone [--db FILE] [--records FOLDER] [--pace BYTES_PER_S]\n"
                 "                           [--upload-to FILE] [--skip REMOTE_PATH]...\n"
                 "Recordings are served as /mnt/mmc/record/<path under FOLDER>.\n");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SimulatedTelephone phone;
    if (!phone.isOpen()) {
        std::fprintf(stderr, "no pseudo-terminal could be opened\n");
        return 1;
    }
    SimulatedTelephone::Faults faults;
    QString uploadTo;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--db" && hasValue) {
            QFile db(args[++i]);
            if (!db.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(db.fileName()));
                return 1;
            }
            phone.setDatabase(db.readAll());
        } else if (a == "--records" && hasValue) {
            phone.serveRecordingFolder("/mnt/mmc/record/", args[++i]);
        } else if (a == "--pace" && hasValue) {
            phone.setPacing(args[++i].toInt());
        } else if (a == "--upload-to" && hasValue) {
            uploadTo = args[++i];
        } else if (a == "--skip" && hasValue) {
            faults.skipPaths << args[++i];
        } else {
            usage();
            return 2;
        }
    }
    phone.setFaults(faults);
    // Every whole upload is stored as it ends: the program may send again at
    // once, before any look from here could have seen the first one end.
    if (!uploadTo.isEmpty()) {
        phone.onUploadEnded([uploadTo, count = 0](const QByteArray& data) mutable {
            QSaveFile out(uploadTo);
            const bool written =
                out.open(QIODevice::WriteOnly) && out.write(data) == data.size() && out.commit();
            std::printf(written ? "upload %d of %lld bytes written to %s\n"
                                : "upload %d of %lld bytes could not be written to %s\n",
                        ++count, static_cast<long long>(data.size()), qPrintable(uploadTo));
            std::fflush(stdout);
        });
    }
    std::signal(SIGINT, [](int) { quit = 1; });
    std::signal(SIGTERM, [](int) { quit = 1; });
    std::printf("%s\n", qPrintable(phone.portPath()));
    std::fflush(stdout);
    while (!quit) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
