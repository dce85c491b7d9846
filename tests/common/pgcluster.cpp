/*
 * Runs throw-away PostgreSQL servers for tests: get() builds a socket-only cluster and getTcp()
 * one that also takes a free loopback port, each at most once per process, kept in a
 * function-local ClusterState. init finds the binaries, removes folders left by dead test
 * processes, copies a template cluster that is built once, writes pg_hba.conf, postgresql.conf and
 * a password file, and starts the server. Databases and roles are made through short superuser
 * libpq connections and listed, so a gtest listener can drop them after each test or suite and
 * restart a server a test stopped.
 */
#include "pgcluster.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <libpq-fe.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace vandrel::test {

namespace {

// Folder names are this prefix, the owning process id, '-', and mkdtemp's random suffix;
// removeAbandonedClusters reads the id back from them.
const char* const folderPrefix = "vandrel-pgtest-";

// The outcome of one attempt to build a cluster; tried makes get and getTcp return the first
// outcome, null included, so a failing setup is not repeated by every test.
struct ClusterState {
    std::unique_ptr<PgCluster> cluster;
    bool tried = false;
    // True only when no binaries were found and VANDREL_REQUIRE_POSTGRES is unset.
    bool binariesMissing = false;
    QString reason;
};

// Socket and TCP clusters keep separate states, so one failing leaves the other's attempt open.
ClusterState& state()
{
    static ClusterState s;
    return s;
}

ClusterState& tcpState()
{
    static ClusterState s;
    return s;
}

// A port nobody listens on at 127.0.0.1 now (the kernel's choice), never 5432.
int freeLoopbackPort()
{
    // Binding to port 0 makes the kernel pick a free port, read back with getsockname; the socket
    // is closed again, so the port is only known free at that moment. After five failed tries 0 is
    // returned, which init reports as no free port.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        if (fd >= 0)
            close(fd);
        if (port > 0 && port != 5432)
            return port;
    }
    return 0;
}

// The folder of initdb and pg_ctl: $VANDREL_PG_BINDIR, else the newest Debian version
// (15 or later) under /usr/lib/postgresql, else the folder of pg_ctl on the PATH.
QString findBinDirectory()
{
    // A folder counts only if it holds both initdb and pg_ctl as executables.
    auto usable = [](const QString& dir) {
        return QFileInfo(dir + QStringLiteral("/initdb")).isExecutable() &&
               QFileInfo(dir + QStringLiteral("/pg_ctl")).isExecutable();
    };
    const QString fromEnv = qEnvironmentVariable("VANDREL_PG_BINDIR");
    // A set variable is final: if its folder is not usable the result is empty, with no search
    // elsewhere.
    if (!fromEnv.isEmpty())
        return usable(fromEnv) ? fromEnv : QString();
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QList<int> found;
    for (const QString& name : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int v = name.toInt(&ok);
        // Only numeric folder names from 15 up count; with folders 14, 16 and 17 all holding the
        // binaries, 17/bin is chosen.
        if (ok && v >= 15 && usable(versions.filePath(name) + QStringLiteral("/bin")))
            found << v;
    }
    if (!found.isEmpty())
        return versions.filePath(QString::number(*std::max_element(found.begin(), found.end()))) +
               QStringLiteral("/bin");
    // The first usable PATH entry in order wins.
    for (const QString& dir : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (usable(dir))
            return dir;
    return {};
}

// The unprivileged account the server runs as when the tests run as root.
bool serverAccount(uid_t* uid, gid_t* gid)
{
    // postgres is preferred over nobody; false when neither exists, which init treats as a setup
    // failure when running as root.
    for (const char* name : {"postgres", "nobody"}) {
        if (const passwd* pw = getpwnam(name)) {
            *uid = pw->pw_uid;
            *gid = pw->pw_gid;
            return true;
        }
    }
    return false;
}

// Runs command (first entry the program) and waits; stdout and stderr go to logPath
// (appended) or nowhere. With asUid, the child drops to that user first.
int runCommand(const QStringList& command, const QString& logPath, bool dropPrivileges)
{
    // The QByteArrays outlive the fork, so the argv pointers into them stay valid up to execv;
    // argv ends with the null entry execv needs.
    std::vector<QByteArray> args;
    for (const QString& a : command)
        args.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray log = logPath.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(logPath);
    uid_t uid = 0;
    gid_t gid = 0;
    // The account is looked up before forking; its absence fails the call with -1, like any other
    // failed run.
    if (dropPrivileges && !serverAccount(&uid, &gid))
        return -1;

    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    // Child: output goes to the log, appended so several commands share it, and stdin is /dev/null
    // so no program can wait for input.
    if (pid == 0) {
        const int fd = open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            close(fd);
        }
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            close(null);
        }
        // Groups are cleared and the group set before the user, since after setuid the process may
        // no longer change them; 126 marks a failed drop and 127 a failed execv, which searches no
        // PATH, so command[0] must be a full path.
        if (dropPrivileges && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // The wait is retried when a signal interrupts it; a child killed by a signal or a failed wait
    // gives -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The last 1500 bytes of a log, for error messages; empty when the file cannot be read.
QString tail(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    return QString::fromLocal8Bit(all.right(1500));
}

// Ends a server whose command line names dataDir (its -D argument).
void killServersOf(const QString& dataDir)
{
    // An exact match against the NUL-separated arguments of each /proc entry; any such process
    // gets SIGKILL, and unreadable entries are skipped.
    const QByteArray wanted = QFile::encodeName(dataDir);
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : pids) {
        bool ok = false;
        const pid_t pid = entry.toInt(&ok);
        if (!ok)
            continue;
        QFile cmdline(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        if (cmdline.readAll().split('\0').contains(wanted))
            kill(pid, SIGKILL);
    }
}

// Removes clusters of test processes that died without cleaning up.
void removeAbandonedClusters(const QString& tempDir, const QString& binDir, bool dropPrivileges)
{
    // From "vandrel-pgtest-4242-Ab3xYz" the id 4242 is read. A folder is skipped when the id does
    // not parse, is ours, or kill(owner, 0) does not fail with ESRCH, e.g. EPERM for a living
    // process of another user.
    QDir temp(tempDir);
    const QStringList leftovers =
        temp.entryList({QLatin1String(folderPrefix) + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : leftovers) {
        const QString pidText = name.mid(int(qstrlen(folderPrefix))).section(QLatin1Char('-'), 0, 0);
        bool ok = false;
        const pid_t owner = pidText.toInt(&ok);
        if (!ok || owner <= 0 || owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        const QString dir = temp.filePath(name);
        // An immediate stop is tried whatever the result, since the folder may hold no running
        // server.
        runCommand({binDir + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dir + QStringLiteral("/data"),
                    QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
                   {}, dropPrivileges);
        // A process killed while pg_ctl was starting the server leaves a postmaster
        // without its pid file: find it by its own data folder.
        killServersOf(dir + QStringLiteral("/data"));
        // Removed even if the stop failed.
        QDir(dir).removeRecursively();
    }
}

// Truncates and writes the file; chmod's result is ignored, and ownership moves to the server
// account only when asked and such an account exists. False on a short write or a failed chown.
bool writeOwnedFile(const QString& path, const QByteArray& bytes, bool chownToServer, int mode)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    const QByteArray native = QFile::encodeName(path);
    chmod(native.constData(), mode);
    uid_t uid = 0;
    gid_t gid = 0;
    if (chownToServer && serverAccount(&uid, &gid) && chown(native.constData(), uid, gid) != 0)
        return false;
    return true;
}

// Doubles inner double quotes: a"b becomes "a""b".
QString quotedIdentifier(const QString& name)
{
    QString copy = name;
    return QLatin1Char('"') + copy.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Doubles inner single quotes: it's becomes 'it''s'.
QString quotedLiteral(const QString& value)
{
    QString copy = value;
    return QLatin1Char('\'') + copy.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Drops the fixture's databases after each test (and suite), and starts a server that a
// test left stopped, so one test's faults do not become the next one's.
class CleanupListener : public ::testing::EmptyTestEventListener {
    // A stopped server is started first, since dropping databases and roles needs it running.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (ClusterState* s : {&state(), &tcpState()}) {
            if (PgCluster* pg = s->cluster.get()) {
                if (!pg->isRunning())
                    pg->start();
                pg->dropDatabases(true);
            }
        }
    }
    // Only databases made outside a running test are dropped here; roles are always per test.
    void OnTestSuiteEnd(const ::testing::TestSuite&) override
    {
        for (ClusterState* s : {&state(), &tcpState()})
            if (PgCluster* pg = s->cluster.get())
                pg->dropDatabases(false);
    }
};

// Shared by both clusters: set by a successful stop, cleared by a successful start, read by
// isRunning. A frozen server still counts as running.
bool serverStopped = false;

void installCleanupListener()
{
    // get and getTcp both call this; the flag keeps a single listener, which gtest owns once
    // appended.
    static bool installed = false;
    if (!installed)
        ::testing::UnitTest::GetInstance()->listeners().Append(new CleanupListener);
    installed = true;
}

} // namespace

// On a failed init the unique_ptr destroys the half-built cluster, whose destructor stops and
// removes anything made after mkdtemp.
PgCluster* PgCluster::get()
{
    ClusterState& s = state();
    if (s.tried)
        return s.cluster.get();
    s.tried = true;
    std::unique_ptr<PgCluster> cluster(new PgCluster);
    if (!cluster->init(&s.reason))
        return nullptr;
    s.cluster = std::move(cluster);
    installCleanupListener();
    return s.cluster.get();
}

PgCluster* PgCluster::getTcp()
{
    ClusterState& s = tcpState();
    if (s.tried)
        return s.cluster.get();
    s.tried = true;
    std::unique_ptr<PgCluster> cluster(new PgCluster);
    // Set before init, which reads tcp_ to pick a port and to decide on PGPASSFILE.
    cluster->tcp_ = true;
    if (!cluster->init(&s.reason))
        return nullptr;
    s.cluster = std::move(cluster);
    installCleanupListener();
    return s.cluster.get();
}

// The socket cluster's reason is preferred; the TCP one's shows only when the first has none.
QString PgCluster::unavailableReason()
{
    return state().reason.isEmpty() ? tcpState().reason : state().reason;
}

bool PgCluster::binariesMissing()
{
    return state().binariesMissing;
}

bool PgCluster::init(QString* reason)
{
    binDir_ = findBinDirectory();
    if (binDir_.isEmpty()) {
        *reason = QStringLiteral("PostgreSQL 15 or later not installed (no initdb/pg_ctl under "
                                 "/usr/lib/postgresql, $VANDREL_PG_BINDIR or the PATH); "
                                 "scripts/deps.sh installs it");
        // A missing installation may be taken as a reason to skip, unless the environment demands
        // PostgreSQL.
        state().binariesMissing = !qEnvironmentVariableIsSet("VANDREL_REQUIRE_POSTGRES");
        return false;
    }
    // PostgreSQL refuses to run as root, so as root every server command drops to the server
    // account.
    asPostgresUser_ = geteuid() == 0;
    uid_t uid = 0;
    gid_t gid = 0;
    if (asPostgresUser_ && !serverAccount(&uid, &gid)) {
        *reason = QStringLiteral("running as root, but there is no 'postgres' or 'nobody' user to run the server as");
        return false;
    }

    // A socket path must fit in 107 bytes: a long $TMPDIR falls back to /tmp.
    QString temp = QDir::tempPath();
    if (temp.size() > 60)
        temp = QStringLiteral("/tmp");
    // Leftovers are swept before our own folder exists, so it can never be taken for one.
    removeAbandonedClusters(temp, binDir_, asPostgresUser_);

    // mkdtemp replaces the XXXXXX in place and makes the folder; the process id in the name lets a
    // later sweep tell whether we still live.
    QByteArray pattern = QFile::encodeName(temp + QLatin1Char('/') + QLatin1String(folderPrefix) +
                                           QString::number(getpid()) + QStringLiteral("-XXXXXX"));
    if (!mkdtemp(pattern.data())) {
        *reason = QStringLiteral("cannot make a temporary folder in ") + temp;
        return false;
    }
    root_ = QFile::decodeName(pattern);
    // The server account must own the folder to create the data copy's socket and logs there.
    if (asPostgresUser_ && chown(pattern.constData(), uid, gid) != 0) {
        *reason = QStringLiteral("cannot hand ") + root_ + QStringLiteral(" to the server's user");
        return false;
    }
    dataDir_ = root_ + QStringLiteral("/data");
    socketDir_ = root_;
    passFile_ = root_ + QStringLiteral("/pgpass");
    const QString commandLog = root_ + QStringLiteral("/commands.log");

    // initdb takes over a second; ctest runs every test in a process of its own. So one
    // pristine cluster per user and PostgreSQL version is kept beside the test folders
    // and copied (made in a folder of its own and renamed into place, so a copy never
    // sees half of one).
    const QString templateDir = temp + QStringLiteral("/vandrel-pgtemplate-%1-%2")
                                           .arg(getuid())
                                           .arg(QString::fromLatin1(QCryptographicHash::hash(binDir_.toUtf8(), QCryptographicHash::Md5).toHex().left(8)));
    // The hash of binDir_ keeps templates of different installations apart. PG_VERSION marks a
    // finished template: it is built under root_ and renamed into place whole.
    if (!QFileInfo::exists(templateDir + QStringLiteral("/PG_VERSION"))) {
        const QString building = root_ + QStringLiteral("/template");
        const int initdb = runCommand({binDir_ + QStringLiteral("/initdb"), QStringLiteral("-D"), building,
                                       QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-A"),
                                       QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                                       QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync"),
                                       QStringLiteral("--no-instructions")},
                                      commandLog, asPostgresUser_);
        if (initdb != 0) {
            *reason = QStringLiteral("initdb failed (%1): %2").arg(initdb).arg(tail(commandLog));
            return false;
        }
        // Another test process may have been quicker: then ours goes with our folder.
        QDir().rename(building, templateDir);
    }
    // cp -a keeps owners and modes, which the server checks on its data folder; it runs without
    // dropping privileges so it may keep them.
    if (runCommand({QStringLiteral("/bin/cp"), QStringLiteral("-a"), templateDir, dataDir_}, commandLog, false) != 0) {
        *reason = QStringLiteral("cannot copy the cluster template %1: %2").arg(templateDir, tail(commandLog));
        return false;
    }
    // The superuser without a password; every other role with its password. Only the
    // socket in our own folder, tuned for throw-away data.
    const QByteArray hba = "local all postgres trust\n"
                           "local all all scram-sha-256\n";
    // port_ is assigned inside the condition, only for the TCP cluster.
    if (tcp_ && (port_ = freeLoopbackPort()) == 0) {
        *reason = QStringLiteral("no free TCP port on 127.0.0.1");
        return false;
    }
    // Appended to initdb's file; later lines in postgresql.conf override earlier ones, so these
    // settings win.
    const QByteArray conf = "\n# test cluster\n"
                            "listen_addresses = '" + QFile::encodeName(tcpAddress()) + "'\n"
                            "unix_socket_directories = '" + QFile::encodeName(socketDir_) + "'\n"
                            "port = " + QByteArray::number(port_) + "\n"
                            "fsync = off\n"
                            "synchronous_commit = off\n"
                            "full_page_writes = off\n"
                            "shared_buffers = 32MB\n"
                            "max_connections = 40\n";
    QFile confFile(dataDir_ + QStringLiteral("/postgresql.conf"));
    // pg_hba.conf is replaced whole, owned by the server account with mode 0600.
    if (!writeOwnedFile(dataDir_ + QStringLiteral("/pg_hba.conf"), hba, asPostgresUser_, 0600) ||
        !confFile.open(QIODevice::Append) || confFile.write(conf) != conf.size()) {
        *reason = QStringLiteral("cannot configure the cluster in ") + dataDir_;
        return false;
    }
    confFile.close();
    // The file is written before any role exists. PGPASSFILE is set for the whole process, so any
    // libpq connection in it, including the code under test, finds the roles' passwords; only the
    // socket cluster sets it.
    writePassFile();
    if (!tcp_)
        qputenv("PGPASSFILE", QFile::encodeName(passFile_));
    // Both the server log and the command log go into the reason, since pg_ctl's own failures land
    // in the latter.
    if (!start()) {
        *reason = QStringLiteral("the server did not start: ") + tail(logFile()) + tail(commandLog);
        return false;
    }
    return true;
}

// An empty root_ means mkdtemp never succeeded, so there is nothing to stop or remove.
PgCluster::~PgCluster()
{
    if (!root_.isEmpty()) {
        runCommand({binDir_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dataDir_, QStringLiteral("-m"),
                    QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
                   {}, asPostgresUser_);
        QDir(root_).removeRecursively();
    }
}

QString PgCluster::logFile() const
{
    return root_ + QStringLiteral("/server.log");
}

// True only when the command exits with 0.
bool PgCluster::runAsOwner(const QStringList& command) const
{
    return runCommand(command, root_ + QStringLiteral("/commands.log"), asPostgresUser_) == 0;
}

namespace {

// The server's processes: the postmaster named in the data folder's pid file and its children.
QList<pid_t> serverProcesses(const QString& dataDir)
{
    // The first line of postmaster.pid holds the postmaster's process id; a missing or unreadable
    // file means no processes.
    QFile pidFile(dataDir + QStringLiteral("/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return {};
    const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toInt());
    if (postmaster <= 0)
        return {};
    QList<pid_t> out{postmaster};
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const pid_t pid = pid_t(entry.toInt(&ok));
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, so read after its ')'.
        const QByteArray line = stat.readAll();
        // In "812 (postgres: w) S 800 ..." the name may hold blanks, so the split starts after the
        // last ')' and a space; rest[0] is the state and rest[1] the parent, 800. Only direct
        // children of the postmaster are found.
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && pid_t(rest[1].toInt()) == postmaster)
            out << pid;
    }
    return out;
}

// False when no postmaster was found, in which case nothing was signalled.
bool signalServer(const QString& dataDir, int signal)
{
    const QList<pid_t> pids = serverProcesses(dataDir);
    for (const pid_t pid : pids)
        kill(pid, signal);
    return !pids.isEmpty();
}

} // namespace

// SIGSTOP on the postmaster and its children makes a server that accepts nothing and answers
// nothing; thaw resumes them.
bool PgCluster::freeze() { return signalServer(dataDir_, SIGSTOP); }

bool PgCluster::thaw() { return signalServer(dataDir_, SIGCONT); }

bool PgCluster::start()
{
    // A frozen server is resumed first, or pg_ctl would wait on a postmaster that cannot answer.
    thaw();
    // -w waits up to 60 s for the server to accept connections before pg_ctl reports.
    const bool ok = runAsOwner({binDir_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dataDir_,
                                QStringLiteral("-l"), logFile(), QStringLiteral("-w"), QStringLiteral("-t"),
                                QStringLiteral("60"), QStringLiteral("start")});
    if (ok)
        serverStopped = false;
    return ok;
}

bool PgCluster::stop()
{
    thaw();
    const bool ok = runAsOwner({binDir_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dataDir_,
                                QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                                QStringLiteral("stop")});
    // serverStopped changes only on success, so a failed stop leaves isRunning true.
    if (ok)
        serverStopped = true;
    return ok;
}

bool PgCluster::isRunning() const
{
    return !serverStopped;
}

// The socket folder goes in as the server name, as libpq takes a path there for a Unix socket.
ServerSettings PgCluster::settings(const QString& database, const QString& user) const
{
    ServerSettings s;
    s.engine = QStringLiteral("postgresql");
    s.server = socketDir_;
    s.port = port_;
    s.database = database;
    s.user = user;
    s.tlsMode = QStringLiteral("prefer");
    return s;
}

namespace {

// A superuser connection for one call.
struct Connection {
    // Frees the libpq connection in every case, failed ones included.
    PGconn* conn;
    explicit Connection(const ServerSettings& s) : conn(PQconnectdb(s.connectionInfo().toUtf8().constData())) {}
    ~Connection() { PQfinish(conn); }
    bool ok() const { return PQstatus(conn) == CONNECTION_OK; }
};

} // namespace

// Each call opens and closes its own superuser connection. PQexec takes several statements
// separated by semicolons and reports the last one's result; only COMMAND_OK or TUPLES_OK count as
// success.
bool PgCluster::execute(const QString& sql, const QString& database, QString* error) const
{
    Connection c(settings(database));
    if (!c.ok()) {
        if (error)
            *error = QString::fromUtf8(PQerrorMessage(c.conn));
        return false;
    }
    PGresult* r = PQexec(c.conn, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(r);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok && error)
        *error = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    return ok;
}

// First column of the first row; empty on a failed connection, a failed query or no rows, which
// callers cannot tell from an empty value.
QString PgCluster::queryValue(const QString& sql, const QString& database) const
{
    Connection c(settings(database));
    if (!c.ok())
        return {};
    PGresult* r = PQexec(c.conn, sql.toUtf8().constData());
    QString value;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 && PQnfields(r) > 0)
        value = QString::fromUtf8(PQgetvalue(r, 0, 0));
    PQclear(r);
    return value;
}

QString PgCluster::createDatabase()
{
    // Names vt_1, vt_2, ... count up per cluster object; lowercase letters and digits need no
    // quoting.
    const QString name = QStringLiteral("vt_%1").arg(++databaseCounter_);
    QString error;
    // Fresh from template0 in file-copy mode: faster than the WAL-logged copy for a
    // throw-away cluster. PUBLIC loses CONNECT so a role needs it granted.
    if (!execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 STRATEGY file_copy").arg(name),
                 QStringLiteral("postgres"), &error) ||
        !execute(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(name),
                 QStringLiteral("postgres"), &error)) {
        // The name is returned even on failure, after a gtest failure is recorded, so the test
        // goes on against a missing database.
        ADD_FAILURE() << "cannot create test database " << name.toStdString() << ": " << error.toStdString();
        return name;
    }
    // Made inside a running test, it is dropped at that test's end; otherwise at the suite's end.
    if (::testing::UnitTest::GetInstance()->current_test_info())
        testDatabases_ << name;
    else
        suiteDatabases_ << name;
    return name;
}

void PgCluster::dropDatabases(bool perTest)
{
    QStringList& list = perTest ? testDatabases_ : suiteDatabases_;
    // WITH (FORCE) ends sessions still connected, such as a test's own leftover connections.
    for (const QString& name : std::as_const(list))
        execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quotedIdentifier(name)));
    list.clear();
    // Roles go after the databases, so grants on those databases no longer hold a role back.
    if (!perTest)
        return;
    for (const QString& role : std::as_const(testRoles_))
        execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(quotedIdentifier(role)));
    testRoles_.clear();
}

bool PgCluster::createRole(const QString& name, const QString& password, const QStringList& canConnectTo)
{
    QString error;
    // The password is quoted as a literal, so a quote in it cannot end the string.
    if (!execute(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2").arg(quotedIdentifier(name), quotedLiteral(password)),
                 QStringLiteral("postgres"), &error)) {
        ADD_FAILURE() << "cannot create role " << name.toStdString() << ": " << error.toStdString();
        return false;
    }
    testRoles_ << name;
    for (const QString& db : canConnectTo) {
        if (!execute(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(quotedIdentifier(db), quotedIdentifier(name)),
                     QStringLiteral("postgres"), &error)) {
            ADD_FAILURE() << "cannot grant CONNECT: " << error.toStdString();
            return false;
        }
    }
    // Recorded only once the role and every grant succeeded.
    setPassword(name, password);
    return true;
}

void PgCluster::setPassword(const QString& role, const QString& password)
{
    // A role keeps at most one entry; an empty password only removes it.
    passwords_.removeIf([&](const auto& p) { return p.first == role; });
    if (!password.isEmpty())
        passwords_.append({role, password});
    writePassFile();
}

// Every line matches any host, port and database. Example: role a:b with password x\y gives
// "*:*:*:a\:b:x\\y".
void PgCluster::writePassFile() const
{
    // hostname:port:database:username:password, ':' and '\' escaped. The socket's host
    // is "localhost" for libpq's password lookup, "*" covers it.
    auto escaped = [](QString v) {
        return v.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char(':'), QStringLiteral("\\:"));
    };
    QByteArray content;
    for (const auto& [role, password] : passwords_)
        content += ("*:*:*:" + escaped(role) + QLatin1Char(':') + escaped(password) + QLatin1Char('\n')).toUtf8();
    writeOwnedFile(passFile_, content, false, 0600);
}

// Counts the sessions on that database that were signalled to end, leaving out the querying one; 0
// also when the query fails.
int PgCluster::terminateBackends(const QString& database)
{
    return queryValue(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                     "WHERE datname = %1 AND pid <> pg_backend_pid()")
                          .arg(quotedLiteral(database)))
        .toInt();
}

} // namespace vandrel::test
