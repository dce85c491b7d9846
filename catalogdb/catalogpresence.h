#pragma once

#include <QString>

namespace vandrel {

// Tells a running copy of the program from none on the same catalog, also where the
// database engine cannot: on a network share (rollback journal) an idle copy holds no
// lock on the catalog itself. Every copy keeps a shared lock on the lock file
// "VD-CLNT4.LDB" beside the catalog for as long as it runs; a copy that must be alone
// (the reorganisation, which replaces the file) asks for the exclusive lock, which only
// succeeds when no other copy holds its shared one.
//
// The locks are the file system's (open-file-description locks on Linux, which NFS and
// SMB carry to the server; LockFileEx on Windows): a copy that crashes or is killed
// leaves nothing behind. The lock file is never deleted (another copy may be opening
// it) and holds no data.
class CatalogPresence {
public:
    CatalogPresence() = default;
    ~CatalogPresence();
    CatalogPresence(const CatalogPresence&) = delete;
    CatalogPresence& operator=(const CatalogPresence&) = delete;

    static inline const QString lockFileName = QStringLiteral("VD-CLNT4.LDB");

    // The presence this program holds for its lifetime: taken when the catalog is opened
    // and moved along when it is opened in another folder.
    static CatalogPresence& program();

    // Takes the shared lock in directory (the ProductFile folder), letting go of any other
    // folder. False when it cannot (no lock file can be made there, or a copy that must
    // be alone holds it just now); the program then runs unannounced, as before.
    bool announce(const QString& directory);
    void withdraw();
    bool holds(const QString& directory) const;

    enum class Claim { Alone, OthersPresent, Unknown };
    // Asks to be alone in directory: the exclusive lock, taken over this presence's own
    // shared lock when it holds that folder. Alone keeps the exclusive lock until
    // endClaim(); OthersPresent and Unknown (no lock file can be opened for writing)
    // change nothing.
    Claim claimAlone(const QString& directory);
    // Back to the shared lock (or none, when the claim was made without one).
    void endClaim();

private:
    // Opens (creates) the lock file in directory; false when it cannot be opened at all.
    bool openFile(const QString& directory);
    bool lock(bool exclusive);
    void closeFile();

    QString directory_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    bool announced_ = false; // holds (or held before the claim) the shared lock
    bool claimed_ = false;
};

// RAII: claimAlone() for a scope.
class AloneClaim {
public:
    AloneClaim(CatalogPresence& presence, const QString& directory)
        : presence_(presence), claim_(presence.claimAlone(directory))
    {
    }
    ~AloneClaim()
    {
        if (claim_ == CatalogPresence::Claim::Alone)
            presence_.endClaim();
    }
    AloneClaim(const AloneClaim&) = delete;
    AloneClaim& operator=(const AloneClaim&) = delete;
    CatalogPresence::Claim result() const { return claim_; }

private:
    CatalogPresence& presence_;
    CatalogPresence::Claim claim_;
};

} // namespace vandrel
