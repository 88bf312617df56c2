// The table functions' engine over platform/xbase.
#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/tables/Indexdateien.h"
#include "common/tables/Reindex.h"
#include "common/tables/RunTables.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Pruefung.h"

#include "platform/system/codepage.h"
#include "platform/ui/ui.h"
#include "platform/xbase/table.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace tables
{

namespace
{

std::string s(const QString& q)
{
    return q.toStdString();
}
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}
// The text of a failure; one on a file that this user may not open or write names the file and
// says what to do (a link's reason says it already).
QString errorText(const xbase::Error& e)
{
    if (e.deniedFile.empty() || QFileInfo(q(e.deniedFile)).isSymLink())
        return q(e.message);
    return q(e.message) + edk::kCrLf + edk::kCrLf + whatToDoWithUnusableFile(q(e.deniedFile));
}

class XDb final : public Db
{
  public:
    // `context`: the run whose message boxes tell what an attach refuses.
    XDb(std::unique_ptr<xbase::Table> t, const edk::RunContext& context)
        : t_(std::move(t)), context_(context)
    {
    }
    // A table still open here was left by a caller that has nothing more to write (a caller
    // that wrote closes it and checks): there is no one left to tell.
    ~XDb() override { (void)close(); }

    xbase::Table& table() { return *t_; }

    bool isOpen() const override { return t_ && t_->isOpen(); }
    bool doClose() override { return !(t_ && t_->isOpen()) || t_->close(&err_); }
    // The mapping of the records goes with the close to the next open of the file.
    class KeptMap final : public KeptRecords
    {
      public:
        explicit KeptMap(std::unique_ptr<xbase::RecordMap> m) : map(std::move(m)) {}
        std::unique_ptr<xbase::RecordMap> map;
    };
    bool closeKeepingRecords(std::unique_ptr<KeptRecords>& kept) override
    {
        kept.reset();
        std::unique_ptr<xbase::RecordMap> m = t_ ? t_->takeRecordMap() : nullptr;
        if (!close())
            return false; // what failed stays in lastError()
        if (m)
            kept = std::make_unique<KeptMap>(std::move(m));
        return true;
    }
    QString path() const override { return q(t_->path()); }
    bool renamedTo(const QString& path) override { return t_->renamedTo(s(path), err_); }
    QString lastError() const override { return errorText(err_); }

    Structure structure() const override
    {
        Structure out;
        for (const xbase::FieldInfo& f : t_->fields())
            out.push_back({q(f.name), f.type, f.length, f.decimals});
        return out;
    }
    sys::CodePage codePage() const override { return t_->codePage(); }
    bool hasField(const QString& name) const override { return field(name) >= 0; }
    uint32_t recordCount() override { return t_->recordCount(); }

    bool goTo(uint32_t recno) override
    {
        err_.clear(); // a go past the end fails without a reason
        return t_->go(recno, &err_);
    }
    uint32_t recno() const override { return t_->recno(); }
    bool deleted() override { return t_->deleted(); }
    class XPass final : public Pass
    {
      public:
        explicit XPass(xbase::Table& t) : pass_(t) {}

      private:
        xbase::Table::ScanAhead pass_;
    };
    std::unique_ptr<Pass> readPass() override
    {
        return t_ && t_->isOpen() ? std::make_unique<XPass>(*t_) : nullptr;
    }

    QString str(const QString& name) override
    {
        // A text field of the open table comes straight from its bytes (strAt).
        const int f = field(name);
        return f >= 0 && t_->isOpen() ? strAt(f) : q(t_->getString(s(name)));
    }
    bool putStr(const QString& name, const QString& value) override
    {
        const std::string v = s(value);
        return byField(name, [&](auto f) { return t_->putString(f, v, err_); });
    }
    bool log(const QString& name) override
    {
        return byField(name, [&](auto f) { return t_->getBool(f); });
    }
    bool putLog(const QString& name, bool value) override
    {
        return byField(name, [&](auto f) { return t_->putBool(f, value, err_); });
    }
    double num(const QString& name) override
    {
        return byField(name, [&](auto f) { return t_->getDouble(f); });
    }
    bool putNum(const QString& name, double value) override
    {
        return byField(name, [&](auto f) { return t_->putDouble(f, value, err_); });
    }
    QString storedText(const QString& name) override
    {
        const int f = field(name);
        return f >= 0 && t_->isOpen() ? q(t_->rawField(f)).trimmed() : str(name).trimmed();
    }
    QDate date(const QString& name) override
    {
        return dateOf(byField(name, [&](auto f) { return t_->getDate(f); }));
    }
    // A date as the table gives it ("YYYYMMDD", empty for the empty date).
    static QDate dateOf(const std::string& d)
    {
        if (d.size() != 8)
            return d.empty() ? QDate() : QDate::fromString(q(d), QStringLiteral("yyyyMMdd"));
        // "YYYYMMDD" read digit by digit: the same date as the text form, without the parser.
        int v[8];
        for (int i = 0; i < 8; ++i) {
            if (d[size_t(i)] < '0' || d[size_t(i)] > '9')
                return QDate::fromString(q(d), QStringLiteral("yyyyMMdd"));
            v[i] = d[size_t(i)] - '0';
        }
        const QDate out(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5],
                        v[6] * 10 + v[7]);
        return out.isValid() ? out : QDate();
    }
    bool memo(const QString& name, QString& out) override
    {
        std::string text;
        const bool read = t_->getMemo(field(name), text, err_);
        out = q(text);
        return read;
    }
    int fieldPos(const QString& name) const override { return field(name); }
    QString strAt(int pos) override
    {
        if (pos < 0)
            return str({});
        if (pos >= t_->fieldCount() || t_->fields()[size_t(pos)].type != 'C')
            return q(t_->getString(pos));
        QString out;
        appendText(pos, out);
        return out;
    }
    void appendStrAt(int pos, QString& out) override
    {
        if (pos < 0 || pos >= t_->fieldCount() || t_->fields()[size_t(pos)].type != 'C')
            out += strAt(pos);
        else
            appendText(pos, out);
    }
    // A text field straight from its code-page bytes in the record: the same text as through
    // its UTF-8 form, without that step and without a copy of the bytes.
    void appendText(int pos, QString& out)
    {
        const std::string_view bytes = t_->rawBytes(pos);
        const qsizetype from = out.size();
        out.resize(from + qsizetype(bytes.size()));
        QChar* to = out.data() + from;
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            *to++ = b < 0x80 ? QChar(b) : QChar(char16_t(sys::toUnicode(b, t_->codePage())));
        }
    }
    bool logAt(int pos) override { return pos >= 0 ? t_->getBool(pos) : log({}); }
    double numAt(int pos) override { return pos >= 0 ? t_->getDouble(pos) : num({}); }
    QDate dateAt(int pos) override { return pos >= 0 ? dateOf(t_->getDate(pos)) : date({}); }
    bool putDate(const QString& name, const QDate& value) override
    {
        const std::string d =
            value.isValid() ? s(value.toString(QStringLiteral("yyyyMMdd"))) : std::string();
        return byField(name, [&](auto f) { return t_->putDate(f, d, err_); });
    }

    bool lockFile() override { return writable() && t_->lockFile(err_); }
    bool lockRecord() override { return writable() && t_->lockRecord(err_); }
    bool lockRefusedForGood() const override
    {
        return err_.code != xbase::ErrorCode::None && err_.code != xbase::ErrorCode::LockFailed &&
               err_.code != xbase::ErrorCode::LockBlocked &&
               err_.code != xbase::ErrorCode::AccessDenied;
    }
    QString lockRefusedCause() const override
    {
        return err_.code == xbase::ErrorCode::LockBlocked ? q(err_.message) : QString();
    }
    // A table under its file lock writes its batch at the unlock: its result counts.
    bool doUnlockAll() override { return t_->unlockAll(&err_); }
    bool appendBlank() override { return writable() && t_->appendBlank(err_); }
    bool discardAppended() override { return t_->discardAppended(err_); }
    bool deleteRecord() override { return t_->deleteRecord(err_); }
    bool doFlush() override { return t_->flush(err_); }
    // A pack puts its new files in place of the table's by renaming: where this user may not
    // rename one of them (a folder with the sticky bit, another owner's file), it is refused
    // before it starts, naming the file, its owner and who is to run it.
    bool pack() override { return packLinked({}); }
    bool packLinked(const QString& linkField) override
    {
        for (const std::string& f : {t_->path(), t_->memoPath()}) {
            if (f.empty())
                continue;
            const QString why =
                edk::umbenennenVerweigert(q(f), QStringLiteral("Das Packen der Tabelle"));
            if (!why.isEmpty()) {
                err_.set(xbase::ErrorCode::AccessDenied, why.toStdString());
                return false;
            }
        }
        return t_->pack(err_, linkField.toStdString());
    }

    bool createIndex(const QString& path, const QString& keyExpr,
                     const std::function<void(uint32_t)>& progress) override
    {
        return createIndexAs(path, {}, keyExpr, progress);
    }
    bool createIndexAs(const QString& path, const QString& order, const QString& keyExpr,
                       const std::function<void(uint32_t)>& progress) override
    {
        xbase::IndexOptions o;
        o.keyExpr = s(keyExpr);
        o.tagName = s(order); // empty: the file's name
        uint32_t n = 0;
        const bool ok = t_->createIndex(
            s(path), formatOf(path), o,
            [&](uint32_t) {
                if (progress)
                    progress(++n);
                return true;
            },
            err_);
        return ok;
    }
    bool createIndexes(std::vector<IndexJob>& jobs, const std::function<void(size_t)>& starting,
                       const std::function<void(uint32_t)>& progress) override
    {
        std::vector<xbase::IndexBuild> builds;
        for (const IndexJob& j : jobs) {
            xbase::IndexBuild b;
            b.path = s(j.path);
            b.format = formatOf(j.path);
            b.options.keyExpr = s(j.keyExpr);
            b.options.tagName = s(j.order); // empty: the file's name
            builds.push_back(std::move(b));
        }
        // One pass over the records for every file: the first job is announced before it, the
        // others after it.
        if (starting && !jobs.empty())
            starting(0);
        uint32_t n = 0;
        std::vector<xbase::Error> errors;
        const bool ok = t_->createIndexes(
            builds,
            [&](uint32_t) {
                if (progress)
                    progress(++n);
                return true;
            },
            errors);
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (starting && i > 0)
                starting(i);
            jobs[i].built = !errors[i];
            jobs[i].error = q(errors[i].message);
            jobs[i].deniedFile = q(errors[i].deniedFile);
        }
        if (!ok) {
            const auto failed = std::find_if(errors.begin(), errors.end(),
                                             [](const xbase::Error& e) { return bool(e); });
            if (failed != errors.end())
                err_ = *failed;
        }
        return ok;
    }
    int attachIndex(const QString& path) override
    {
        // One of the program's index files that is not what its name says (another order's
        // copy, a file under a second name) is never attached: every seek through it would
        // find nothing, every write would keep the wrong key or change the other name's file.
        // An open that may write leaves it behind every change it makes, so it marks the file
        // as in the middle of a change first: no workstation trusts it until it is built anew,
        // also once its second name is gone. Where the mark cannot be written, this open
        // writes nothing.
        if (const QString why = indexFileMismatch(path); !why.isEmpty()) {
            err_.set(xbase::ErrorCode::CorruptIndex, s(why));
            const bool marked = t_->readOnly() || markLeftBehind(path);
            if (!marked)
                unkept_ = why;
            context_.ui().error(
                nullptr, QStringLiteral("Datenbank-Überprüfung"),
                why + edk::kCrLf + edk::kCrLf +
                    QStringLiteral("Die Indexdatei wird nicht verwendet: bis sie neu erstellt ist, "
                                   "findet die Suche in ihrer Sortierung nichts, und was in ihr "
                                   "nachsehen muss (die Prüfung einer Nummer oder eines Namens "
                                   "beim Speichern), wird nicht gespeichert.") +
                    (marked
                         ? QString()
                         : edk::kCrLf + QStringLiteral("Sie kann nicht als veraltet gekennzeichnet "
                                                       "werden: bis sie neu erstellt ist, wird an "
                                                       "diesem Arbeitsplatz nichts in die Tabelle "
                                                       "gespeichert.")) +
                    edk::kCrLf +
                    QStringLiteral("Was zu tun ist: Erstellen Sie die Indexdateien neu "
                                   "(Datenbanken - Index neu) oder starten Sie das Programm "
                                   "erneut; der Start erstellt sie neu."));
            return 0;
        }
        if (!t_->openIndex(s(path), err_))
            return 0;
        return t_->indexCount();
    }
    // Marks the index file `path`, which this open does not keep current, as in the middle of
    // a change, under its update lock (a change another workstation began on it ends first);
    // true when the mark is on the file (or was already).
    bool markLeftBehind(const QString& path)
    {
        xbase::Error e;
        auto ix = xbase::Index::open(s(path), t_->fields(), t_->codePage(), e);
        if (!ix || !ix->lockUpdate(true, xbase::Table::lockTimeout(), e))
            return false;
        ix->invalidateCache(); // the header as it stands under the lock
        bool ok = ix->interrupted();
        if (!ok && ix->beginChange(false, e)) {
            ix->endChange(); // without clearChangeMark: the mark stays on the file
            ok = true;
        }
        ix->unlockUpdate();
        return ok;
    }
    bool markIndexStale(const QString& path) override
    {
        auto ix = xbase::Index::open(s(path), t_->fields(), t_->codePage(), err_);
        if (ix && ix->interrupted())
            return true; // marked already
        if (!ix || !ix->beginChange(false, err_))
            return false;
        ix->endChange(); // without clearChangeMark: the mark stays on the file
        return true;
    }
    bool setOrder(int order) override { return t_->setOrder(order, &err_); }
    bool seek(const QString& key) override
    {
        err_.clear();
        return t_->seek(s(key), false, &err_);
    }
    QString indexBehind() const override
    {
        return err_.code == xbase::ErrorCode::IndexBehind ? q(t_->indexBehind()) : QString();
    }
    bool skip() override { return t_->skip(1, &err_); }
    bool eof() const override { return t_->eof(); }

  private:
    // False (CorruptIndex, naming the file) when this open left one of its table's index files
    // behind without a mark: a write through it would leave that file missing its keys for
    // everyone who trusts it.
    bool writable()
    {
        if (unkept_.isEmpty())
            return true;
        err_.set(xbase::ErrorCode::CorruptIndex,
                 s(unkept_ + edk::kCrLf +
                   QStringLiteral("Die Indexdatei konnte nicht als veraltet gekennzeichnet "
                                  "werden; bis sie neu erstellt ist (Datenbanken - Index neu), "
                                  "wird nichts gespeichert.")));
        return false;
    }
    static xbase::IndexFormat formatOf(const QString& path)
    {
        return path.endsWith(QLatin1String(".NTX"), Qt::CaseInsensitive) ? xbase::IndexFormat::NTX
                                                                         : xbase::IndexFormat::CDX;
    }
    // Calls `call` with the field's position, or with its name when the table has no such field
    // (the table's own answer and error text for an unknown name).
    template <typename Call> auto byField(const QString& name, Call call) const -> decltype(call(0))
    {
        const int f = field(name);
        return f >= 0 ? call(f) : call(s(name));
    }
    // The position of a field by its name as the caller spells it, -1 when the table has none;
    // looked up once per spelling, since runs read and write the same few fields thousands of
    // times.
    int field(const QString& name) const
    {
        const auto it = fields_.constFind(name);
        if (it != fields_.constEnd())
            return *it;
        const int f = t_->fieldIndex(s(name));
        fields_.insert(name, f);
        return f;
    }
    std::unique_ptr<xbase::Table> t_;
    const edk::RunContext& context_;
    mutable xbase::Error err_;
    mutable QHash<QString, int> fields_;
    QString unkept_; // why an index file of the table is neither kept current nor marked
};

class XEngine final : public Engine
{
  public:
    // `context` is the run whose table driver decides the format of new tables and, with its
    // open options, how each open locks and positions.
    explicit XEngine(const edk::RunContext& context) : context_(context) {}

    std::unique_ptr<Db> open(const QString& path, Share share, bool readOnly) override
    {
        return openTable(path, share, readOnly, nullptr);
    }
    std::unique_ptr<Db> reopen(const QString& path, Share share,
                               std::unique_ptr<Db::KeptRecords> kept) override
    {
        auto* map = dynamic_cast<XDb::KeptMap*>(kept.get());
        return openTable(path, share, false, map ? std::move(map->map) : nullptr);
    }
    std::unique_ptr<Db> openTable(const QString& path, Share share, bool readOnly,
                                  std::unique_ptr<xbase::RecordMap> map)
    {
        // What lastError() says after this open is this open's failure, never an earlier call's.
        err_.clear();
        auto t = std::make_unique<xbase::Table>();
        t->offerRecordMap(std::move(map));
        xbase::OpenOptions options = openOptions(context_, path);
        // A table of the data path held alone has its count put right, also by a run that only
        // reads it (the reorganisation, the structure check); a file read from elsewhere (an
        // import's source) is never written.
        options.putCountRight = share == Share::Exclusive && insideDataPath(context_, path);
        if (!t->open(s(path),
                     share == Share::Shared ? xbase::ShareMode::Shared
                                            : xbase::ShareMode::Exclusive,
                     readOnly, err_, options))
            return nullptr;
        announce(*t);
        return std::make_unique<XDb>(std::move(t), context_);
    }

    bool create(const QString& path, const Structure& structure, bool ansi) override
    {
        return make(path, structure, ansi, xbase::Table::CreateMode::Replace);
    }

    bool createNew(const QString& path, const Structure& structure, bool ansi) override
    {
        return make(path, structure, ansi, xbase::Table::CreateMode::New);
    }

    bool make(const QString& path, const Structure& structure, bool ansi,
              xbase::Table::CreateMode mode)
    {
        std::vector<xbase::FieldInfo> fields;
        bool memo = false;
        for (const StructField& f : structure) {
            fields.push_back({s(f.name.toUpper()), f.type, f.length, f.decimals});
            memo = memo || f.type == 'M';
        }
        const bool cdx = driver(context_) == Driver::DBFCDX;
        const xbase::TableFormat fmt =
            cdx ? xbase::TableFormat::FoxPro2
                : (memo ? xbase::TableFormat::DBase3Memo : xbase::TableFormat::DBase3);
        return xbase::Table::create(s(path), fields, fmt,
                                    ansi ? xbase::CodePage::Ansi1252 : xbase::CodePage::Oem850,
                                    err_, mode);
    }

    bool indexInterrupted(const QString& path) override
    {
        return xbase::Index::changeInterrupted(s(path));
    }

    bool removeIndexFile(const QString& path) override { return xbase::Index::removeFile(s(path)); }

    bool heldElsewhere(const QString& path) override
    {
        return xbase::Table::heldElsewhere(s(path));
    }

    bool indexDisagrees(const QString& table, const QString& index) override
    {
        xbase::Table t;
        xbase::Error e;
        // Without the table to itself nothing can be judged, and a missing file disagrees with
        // nothing; a file that does not even open beside the table (cut off while it was
        // built, or not an index) disagrees. Opened for writing where the user may, the index
        // is first put right from its journal when a writer left a change half done (as every
        // writer would), so that only real disagreement is reported.
        if (!QFileInfo::exists(index) ||
            (!t.open(s(table), xbase::ShareMode::Exclusive, false, e,
                     openOptions(context_, table)) &&
             !t.open(s(table), xbase::ShareMode::Exclusive, true, e, openOptions(context_, table))))
            return false;
        announce(t);
        if (!t.openIndex(s(index), e))
            return true;
        return !t.check(e);
    }

    QStringList indexesDisagreeing(const QString& table, const QStringList& indexes) override
    {
        xbase::Table t;
        xbase::Error e;
        // Judged as indexDisagrees judges each file, with the table opened once: the files that
        // open beside it are checked in one pass over its records, a file by all its orders.
        if (!t.open(s(table), xbase::ShareMode::Exclusive, false, e,
                    openOptions(context_, table)) &&
            !t.open(s(table), xbase::ShareMode::Exclusive, true, e, openOptions(context_, table)))
            return {};
        announce(t);
        // Orders the open attached by itself are checked with every file, as each file alone
        // would be checked with them.
        const int eigene = t.indexCount();
        std::vector<std::pair<int, int>> orders; // each file's attached orders [first, end)
        for (const QString& index : indexes) {
            const int first = t.indexCount();
            if (!QFileInfo::exists(index))
                orders.push_back({first, first});
            else if (xbase::Error ie; t.openIndex(s(index), ie))
                orders.push_back({first, t.indexCount()});
            else
                orders.push_back({-1, -1}); // does not even open beside the table
        }
        const std::vector<bool> disagree = t.checkEach();
        QStringList out;
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            const auto [first, end] = orders[size_t(i)];
            bool bad = first < 0;
            for (int k = 0; k < eigene && !bad && first < end; ++k)
                bad = size_t(k) >= disagree.size() || disagree[size_t(k)];
            for (int k = first; k < end && !bad; ++k)
                bad = size_t(k) >= disagree.size() || disagree[size_t(k)];
            if (bad)
                out << indexes[i];
        }
        return out;
    }

    long long appendFrom(Db& dst, const QString& srcPath, const QStringList& selbst) override
    {
        return appendFromChecked(dst, srcPath, selbst, {});
    }

    long long appendFromChecked(Db& dst, const QString& srcPath, const QStringList& selbst,
                                const QStringList& geprueft) override
    {
        auto* x = dynamic_cast<XDb*>(&dst);
        if (!x) {
            err_.set(xbase::ErrorCode::Unsupported, "Fremde Tabelle");
            return -1;
        }
        xbase::Table src;
        if (!src.open(s(srcPath), xbase::ShareMode::Exclusive, true, err_,
                      openOptions(context_, srcPath)))
            return -1;
        src.setHideDeleted(true);
        const uint32_t before = x->table().recordCount();
        std::vector<std::string> leer;
        for (const QString& f : selbst)
            leer.push_back(s(f.toUpper()));
        std::vector<std::string> gesehen;
        for (const QString& f : geprueft)
            gesehen.push_back(s(f.toUpper()));
        if (!x->table().appendFrom(src, err_, leer, false, gesehen)) {
            src.closeUnchanged();
            return -1;
        }
        src.closeUnchanged();
        return (long long)x->table().recordCount() - before;
    }

    bool sortTo(const QString& srcPath, const QString& dstPath, const QStringList& fields) override
    {
        xbase::Table src;
        if (!src.open(s(srcPath), xbase::ShareMode::Exclusive, true, err_,
                      openOptions(context_, srcPath)))
            return false;
        src.setHideDeleted(true);
        const bool ok = src.sortTo(s(dstPath), s(fields.join(QLatin1Char('+'))), false, err_);
        src.closeUnchanged();
        return ok;
    }

    long long appendFrom(Db& dst, Db& src) override { return appendOpen(dst, src, false); }

    long long appendChanged(Db& dst, Db& src) override { return appendOpen(dst, src, true); }

    bool valueChanges(Db& dst, Db& src, QStringList& out, int limit) override
    {
        out.clear();
        auto* x = dynamic_cast<XDb*>(&dst);
        auto* from = dynamic_cast<XDb*>(&src);
        if (!x || !from) {
            err_.set(xbase::ErrorCode::Unsupported, "Fremde Tabelle");
            return false;
        }
        xbase::Table& t = from->table();
        const bool hide = t.hideDeleted();
        t.setHideDeleted(true);
        std::vector<xbase::Table::ValueChange> changes;
        const bool ok = x->table().changedValues(t, changes, err_, size_t(std::max(0, limit)));
        t.setHideDeleted(hide);
        const auto quoted = [](const std::string& v) {
            return QStringLiteral("„") + q(v) + QStringLiteral("“");
        };
        for (const auto& c : changes)
            out << QStringLiteral("Satz %1, Feld %2: ").arg(c.recno).arg(q(c.field)) +
                       quoted(c.from) +
                       (c.to.empty() ? QStringLiteral(" passt nicht in das Feld")
                                     : QStringLiteral(" wird ") + quoted(c.to));
        return ok;
    }

    bool sortTo(Db& src, const QString& dstPath, const QStringList& fields) override
    {
        auto* from = dynamic_cast<XDb*>(&src);
        if (!from) {
            err_.set(xbase::ErrorCode::Unsupported, "Fremde Tabelle");
            return false;
        }
        xbase::Table& t = from->table();
        const bool hide = t.hideDeleted();
        t.setHideDeleted(true);
        const bool ok = t.sortTo(s(dstPath), s(fields.join(QLatin1Char('+'))), false, err_);
        t.setHideDeleted(hide);
        return ok;
    }

    // Every visible record of the open table `src` appended to `dst`; `takeChanged`: values
    // the fields hold otherwise (valueChanges) are taken so.
    long long appendOpen(Db& dst, Db& src, bool takeChanged)
    {
        auto* x = dynamic_cast<XDb*>(&dst);
        auto* from = dynamic_cast<XDb*>(&src);
        if (!x || !from) {
            err_.set(xbase::ErrorCode::Unsupported, "Fremde Tabelle");
            return -1;
        }
        xbase::Table& t = from->table();
        const bool hide = t.hideDeleted();
        t.setHideDeleted(true);
        const uint32_t before = x->table().recordCount();
        const bool ok = x->table().appendFrom(t, err_, {}, takeChanged);
        t.setHideDeleted(hide);
        return ok ? (long long)x->table().recordCount() - before : -1;
    }

    QString lastError() const override { return errorText(err_); }
    QString deniedFile() const override { return q(err_.deniedFile); }

  private:
    // Names what an open put right in the table's file (openNotice).
    void announce(const xbase::Table& t) const
    {
        if (!t.openNotice().empty())
            context_.ui().information(nullptr, QStringLiteral("Datenbank-Überprüfung"),
                                      q(t.openNotice()));
    }
    const edk::RunContext& context_;
    xbase::Error err_;
};

} // namespace

std::unique_ptr<Engine> makeEngine(const edk::RunContext& context)
{
    return std::make_unique<XEngine>(context);
}

xbase::OpenOptions openOptions(const edk::RunContext& context, const QString& table)
{
    xbase::OpenOptions o;
    o.indexFiles = definedIndexFiles(table);
    o.lockScheme =
        driver(context) == Driver::DBFCDX ? xbase::LockScheme::FoxPro : xbase::LockScheme::Clipper;
    o.hideDeleted = context.runTables().hideDeleted;
    return o;
}

} // namespace tables
