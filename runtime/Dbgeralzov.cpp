/*
 * Keeps the local database's structure in step with what the store side describes. A fixed list
 * pairs each cached store table with a staging table, its key columns and a key expression, and
 * kExtras holds definitions of store tables the program's schema does not create. UpdateMSDECache
 * upgrades the schema, creates missing extra tables and builds or rebuilds each staging table to
 * mirror its target's columns under a suffix. EstruturaTabelas and RestricoesTabelas encode column
 * descriptions and key lists as data packets. ConvertTableStructMSDE reads such packets back,
 * creates missing tables with their primary keys or adds missing columns, and can finish with the
 * staging refresh. The overloads without a connection use the main connection.
 */
#include "runtime/Dbgeralzov.h"

#include "platform/DataPacket.h"
#include "platform/Database.h"
#include "platform/DatabaseSchema.h"
#include "startup/Srv_Zov10000.h"

#include <QHash>

namespace {

QList<TTabelaCache> montaTabelas()
{
    // Each row gives the staging table name, the target table, its key columns separated by ';'
    // and a SQL expression joining those keys with dates turned into text. The ';' key lists are
    // the form ConvertTableStructMSDE splits when it reads DSCHAVES, and the row order is the
    // order UpdateMSDECache visits staging tables.
    const char *const linhas[][4] = {
        {"CAIXATMP", "CAIXA", "CDFILIAL;CDCAIXA", "CDFILIAL+CDCAIXA"},
        {"IMPOSTOTMP", "IMPOSTO", "CDIMPOSTO", "CDIMPOSTO"},
        {"TABEPRECTMP", "TABEPREC", "CDFILIAL;CDTABEPREC", "CDFILIAL+CDTABEPREC"},
        {"TABEVENDTMP", "TABEVEND", "CDFILIAL;CDTABEPREC;DTINIVGPREC",
         "CDFILIAL+CDTABEPREC+CONVERT(VARCHAR,DTINIVGPREC,103)"},
        {"PARAMGERATMP", "PARAMGERAL", "CDPARGERAL", "CDPARGERAL"},
        {"UNIDMEDIDTMP", "UNIDMEDIDA", "SGUNIDADE", "SGUNIDADE"},
        {"CLIENTETMP", "CLIENTE", "CDCLIENTE", "CDCLIENTE"},
        {"CDBARRAPRTMP", "CDBARRAPROD", "CDBARRAPROD", "CDBARRAPROD"},
        {"FILIALTMP", "FILIAL", "CDFILIAL", "CDFILIAL"},
        {"FILIOPERTMP", "FILIOPER", "CDOPERADOR;CDFILIAL", "CDOPERADOR+CDFILIAL"},
        {"ITEMPRECOTMP", "ITEMPRECO", "CDFILIAL;CDTABEPREC;DTINIVGPREC;CDPRODUTO;CDPRPAITABPR",
         "CDFILIAL+CDTABEPREC+CONVERT(VARCHAR,DTINIVGPREC,103)+CDPRODUTO+CDPRPAITABPR"},
        {"ITEMPREDITMP", "ITEMPRECODIA",
         "CDFILIAL;CDTABEPREC;DTINIVGPREC;CDPRODUTO;CDPRPAITABPR;NRDIASEMANPR;HRINIPRECDIA",
         "CDFILIAL+CDTABEPREC+CONVERT(VARCHAR,DTINIVGPREC,103)+CDPRODUTO+CDPRPAITABPR+NRDIASEMANPR+"
         "HRINIPRECDIA"},
        {"ROTFABRICTMP", "ROTFABRICA", "CDPRODUTO;CDSUBPRODUTO", "CDPRODUTO+CDSUBPRODUTO"},
        {"LOJATMP", "LOJA", "CDFILIAL;CDLOJA", "CDFILIAL+CDLOJA"},
        {"OPERADORTMP", "OPERADOR", "CDOPERADOR", "CDOPERADOR"},
        {"MOVINDICETMP", "MOVINDICE", "CDTPINDICE;IDPERVALOR;CDINDICE;DTREFIND",
         "CDTPINDICE+IDPERVALOR+CDINDICE+CONVERT(VARCHAR,DTREFIND,103)"},
        {"PARAVENDTMP", "PARAVEND", "CDFILIAL;CDPARAVEND", "CDFILIAL+CDPARAVEND"},
        {"PRODUTOTMP", "PRODUTO", "CDPRODUTO", "CDPRODUTO"},
        {"TIPORECETMP", "TIPORECE", "CDTIPORECE", "CDTIPORECE"},
        {"ALIQIMPFITMP", "ALIQIMPFIS", "CDFILIAL;CDPRODUTO;CDIMPOSTO", "CDFILIAL+CDPRODUTO+CDIMPOSTO"},
        {"CONFTELATMP", "CONFTELA", "CDFILIAL;NRCONFTELA", "CDFILIAL+NRCONFTELA"},
        {"ITMENUCONTMP", "ITMENUCONFTE",
         "CDFILIAL;NRCONFTELA;IDTPBUTTON;NRBUTTON;NRPGCONFTELA;IDTPBUTONAUX;NRBUTTONAUX;NRPGCONFTAUX",
         "CDFILIAL+NRCONFTELA+IDTPBUTTON+NRBUTTON+NRPGCONFTELA+IDTPBUTONAUX+NRBUTTONAUX+NRPGCONFTAUX"},
        {"MESATMP", "MESA", "CDFILIAL;CDLOJA;NRMESA", "CDFILIAL+CDLOJA+NRMESA"},
        {"SALATMP", "SALA", "CDFILIAL;CDSALA", "CDFILIAL+CDSALA"},
        {"VENDEDORTMP", "VENDEDOR", "CDVENDEDOR", "CDVENDEDOR"},
        {"GRUPOCORTMP", "GRUPOCOR", "CDGRPOCOR", "CDGRPOCOR"},
        {"OCORRENCITMP", "OCORRENCIA", "CDGRPOCOR;CDOCORR", "CDGRPOCOR+CDOCORR"},
        {"PRODOCORRTMP", "PRODOCORRE", "CDGRPOCOR;CDOCORR;CDPRODUTO", "CDGRPOCOR+CDOCORR+CDPRODUTO"},
        {"FERIFILITMP", "FERIFILI", "CDFILIAL;DTFERIFILI", "CDFILIAL+CONVERT(VARCHAR,DTFERIFILI,103)"},
        {"OPERGRUPOTMP", "OPERGRUPOP", "CDGRUPOPER;CDOPERADOR", "CDGRUPOPER+CDOPERADOR"},
        {"GRUPPRODTMP", "GRUPPROD", "CDGRUPPROD", "CDGRUPPROD"},
        {"PRODLOJATMP", "PRODLOJA", "CDFILIAL;CDLOJA;CDPRODUTO", "CDFILIAL+CDLOJA+CDPRODUTO"},
        {"CLIENFILITMP", "CLIENFILIAL", "CDCLIENTE;CDFILIAL", "CDCLIENTE+CDFILIAL"},
        {"CONSUMIDOTMP", "CONSUMIDOR", "CDCLIENTE;CDCONSUMIDOR", "CDCLIENTE+CDCONSUMIDOR"},
        {"TIPOCONSCTMP", "TIPOCONSCLI", "CDCLIENTE;CDTIPOCONS", "CDCLIENTE+CDTIPOCONS"},
        {"ROTFABLOCTMP", "ROTFABLOCAL", "CDFILIAL;CDPRODUTO;CDSUBPRODLOC", "CDFILIAL+CDPRODUTO+CDSUBPRODLOC"},
        {"PRSUBGRPRTMP", "PRSUBGRPROD", "CDGRUPPROD;CDSUBGRPROD;CDPRODUTO;CDFILISUBGR",
         "CDGRUPPROD+CDSUBGRPROD+CDPRODUTO+CDFILISUBGR"},
        {"PRODUTOSETMP", "PRODUTOSEG", "CDSEGMER;CDPRODUTO", "CDSEGMER+CDPRODUTO"},
        {"EMPRESATMP", "EMPRESA", "CDEMPRESA", "CDEMPRESA"},
    };
    QList<TTabelaCache> lista;
    for (const auto &l : linhas)
        lista << TTabelaCache{QString::fromLatin1(l[0]), QString::fromLatin1(l[1]),
                              QString::fromLatin1(l[2]), QString::fromLatin1(l[3])};
    return lista;
}

// Store tables the refresh needs that the program's schema files don't create
// (the till only reads them), and the deletion list written by the store.
struct TTabelaExtra
{
    const char *nome;
    const char *colunas;  // column definitions, portable SQL
};

// These tables are created only when missing, and an existing one is never altered here.
// tiposExtras also parses their texts, so each entry must keep the "NAME TYPE[ NOT NULL]" layout
// with commas only between definitions or inside parentheses.
const TTabelaExtra kExtras[] = {
    {"TABEVEND",
     "CDFILIAL VARCHAR(4) NOT NULL, CDTABEPREC VARCHAR(10) NOT NULL, DTINIVGPREC TIMESTAMP NOT NULL, "
     "DTFINVGPREC TIMESTAMP, PRIMARY KEY (CDFILIAL, CDTABEPREC, DTINIVGPREC)"},
    {"ITEMPRECODIA",
     "CDFILIAL VARCHAR(4) NOT NULL, CDTABEPREC VARCHAR(10) NOT NULL, DTINIVGPREC TIMESTAMP NOT NULL, "
     "CDPRODUTO VARCHAR(10) NOT NULL, CDPRPAITABPR VARCHAR(10) NOT NULL, NRDIASEMANPR VARCHAR(1) NOT NULL, "
     "HRINIPRECDIA VARCHAR(4) NOT NULL, HRFINPRECDIA VARCHAR(4), VRPRECITEM NUMERIC(15,2), "
     "VRPRECITEMCL NUMERIC(15,2), PRIMARY KEY (CDFILIAL, CDTABEPREC, DTINIVGPREC, CDPRODUTO, "
     "CDPRPAITABPR, NRDIASEMANPR, HRINIPRECDIA)"},
    {"ROTFABRICA",
     "CDPRODUTO VARCHAR(10) NOT NULL, CDSUBPRODUTO VARCHAR(10) NOT NULL, QTSUBPRODROT NUMERIC(15,3), "
     "NRHRFABPROD VARCHAR(6), NRSEQPROD VARCHAR(4), PRIMARY KEY (CDPRODUTO, CDSUBPRODUTO)"},
    {"MOVINDICE",
     "CDTPINDICE VARCHAR(1) NOT NULL, IDPERVALOR VARCHAR(1) NOT NULL, CDINDICE VARCHAR(4) NOT NULL, "
     "DTREFIND DATE NOT NULL, VRINDICE NUMERIC(15,4), "
     "PRIMARY KEY (CDTPINDICE, IDPERVALOR, CDINDICE, DTREFIND)"},
    {"GRUPOCOR", "CDGRPOCOR VARCHAR(2) NOT NULL, NMGRPOCOR VARCHAR(40), PRIMARY KEY (CDGRPOCOR)"},
    {"OCORRENCIA",
     "CDGRPOCOR VARCHAR(2) NOT NULL, CDOCORR VARCHAR(2) NOT NULL, DSOCORR VARCHAR(40), "
     "CDTIPRISCO VARCHAR(2), PRIMARY KEY (CDGRPOCOR, CDOCORR)"},
    {"PRODOCORRE",
     "CDGRPOCOR VARCHAR(2) NOT NULL, CDOCORR VARCHAR(2) NOT NULL, CDPRODUTO VARCHAR(10) NOT NULL, "
     "PRIMARY KEY (CDGRPOCOR, CDOCORR, CDPRODUTO)"},
    {"FERIFILI",
     "CDFILIAL VARCHAR(4) NOT NULL, DTFERIFILI DATE NOT NULL, DSFERIFILI VARCHAR(40), "
     "PRIMARY KEY (CDFILIAL, DTFERIFILI)"},
    {"PRODLOJA",
     "CDFILIAL VARCHAR(4) NOT NULL, CDLOJA VARCHAR(10) NOT NULL, CDPRODUTO VARCHAR(10) NOT NULL, "
     "CDPORIMPPROD VARCHAR(10), DSENDIMPPROD VARCHAR(100), IDIMPCANITEM VARCHAR(1), "
     "PRIMARY KEY (CDFILIAL, CDLOJA, CDPRODUTO)"},
    {"ROTFABLOCAL",
     "CDFILIAL VARCHAR(4) NOT NULL, CDPRODUTO VARCHAR(10) NOT NULL, CDSUBPRODLOC VARCHAR(10) NOT NULL, "
     "QTSUBPRODLOC NUMERIC(15,3), NRHRFABPRLOC VARCHAR(6), NRSEQPRODLOC VARCHAR(4), "
     "PRIMARY KEY (CDFILIAL, CDPRODUTO, CDSUBPRODLOC)"},
    {"PRODUTOSEG",
     "CDSEGMER VARCHAR(5) NOT NULL, CDPRODUTO VARCHAR(10) NOT NULL, PRIMARY KEY (CDSEGMER, CDPRODUTO)"},
    {"DELETECACHE",
     "NMTABLECACHE VARCHAR(20) NOT NULL, DTULTATUCACH TIMESTAMP NOT NULL, DSKEYCACHE VARCHAR(250) NOT NULL, "
     "IDDELCACHE VARCHAR(1), CDFILICACHE VARCHAR(4)"},
};

// Declared type of a column of an extra table, parsed from its definition.
QHash<QString, QString> tiposExtras()
{
    // The map is keyed by column name alone, so a name found in several extras takes its last
    // definition, and EstruturaTabelas consults it for a column of that name in any table, not
    // only in the extras.
    QHash<QString, QString> tipos;
    for (const TTabelaExtra &e : kExtras) {
        const QStringList defs = QString::fromLatin1(e.colunas).split(QLatin1Char(','));
        QString pendente;
        for (QString d : defs) {
            // NUMERIC(15,2) was split at its comma: join it back
            if (!pendente.isEmpty()) {
                d = pendente + QLatin1Char(',') + d;
                pendente.clear();
            }
            // More '(' than ')' means the piece was cut inside parentheses, so it is held and
            // joined to the next one until balanced; "PRIMARY KEY (A, B, C)" is rebuilt the same
            // way across its commas and then skipped.
            if (d.count(QLatin1Char('(')) > d.count(QLatin1Char(')'))) {
                pendente = d;
                continue;
            }
            d = d.trimmed();
            if (d.startsWith(QLatin1String("PRIMARY")))
                continue;
            const int sp = d.indexOf(QLatin1Char(' '));
            // "VRPRECITEM NUMERIC(15,2)" maps VRPRECITEM to "NUMERIC(15,2)", and "CDFILIAL
            // VARCHAR(4) NOT NULL" maps CDFILIAL to "VARCHAR(4)".
            tipos.insert(d.left(sp), d.mid(sp + 1).remove(QLatin1String(" NOT NULL")).trimmed());
        }
    }
    return tipos;
}

bool executa(TADOConnection &c, const QString &sql)
{
    // The result is true whatever happens, and no caller reads it.
    c.Execute(TSqlText(sql));
    return true;
}

}  // namespace

const QList<TTabelaCache> &TabelasCache()
{
    // The list is built once, so pointers returned by BuscaTabelaCache point into this static list
    // and stay valid for the program's life.
    static const QList<TTabelaCache> lista = montaTabelas();
    return lista;
}

const TTabelaCache *BuscaTabelaCache(const QString &principal)
{
    // The name is trimmed and uppercased, then compared exactly with the target names, all written
    // in upper case in the list.
    const QString nome = principal.trimmed().toUpper();
    for (const TTabelaCache &t : TabelasCache())
        if (t.Principal == nome)
            return &t;
    return nullptr;
}

QChar SufixoTemporaria(const QString &principal)
{
    // CONFTELA's staging columns take the suffix '2' and all other tables '1', so CDFILIAL becomes
    // CDFILIAL1 in most staging tables.
    return principal.compare(QLatin1String("CONFTELA"), Qt::CaseInsensitive) == 0 ? QLatin1Char('2')
                                                                                  : QLatin1Char('1');
}

bool TabelaExiste(TADOConnection &connection, const QString &tabela)
{
    const QString nome = SafeIdentifier(tabela);
    // One text reads sqlite_master and the other reads information_schema limited to the current
    // schema; both compare the upper-cased stored name with the normalised name bound below.
    TADOQuery q(&connection,
                TSqlText::PerEngine(
                    QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                                   "UPPER(name) = :P_NOME"),
                    QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE "
                                   "table_schema = current_schema() AND UPPER(table_name) = :P_NOME")));
    q.Bind(QStringLiteral("P_NOME"), nome);
    q.Open();
    // An empty result and a count of 0 both mean the table is absent.
    return !q.IsEmpty() && q.Value(0, 0).toInt() > 0;
}

QStringList ColunasTabela(TADOConnection &connection, const QString &tabela)
{
    // WHERE 1 = 0 returns no rows but still the field list; names are uppercased so later
    // comparisons do not depend on the case the engine reports.
    TADOQuery q(&connection, TSqlText(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(SafeIdentifier(tabela))));
    q.Open();
    QStringList colunas;
    for (const TQueryField &f : q.Fields())
        colunas << f.Name.toUpper();
    return colunas;
}

namespace {

// Staging table of one target: the target's columns, each name followed by
// the staging suffix. Rebuilt when the columns differ (it only ever holds
// rows between a load and the refresh that empties it).
bool garanteTemporaria(TADOConnection &c, const TTabelaCache &t, QStringList *lista)
{
    // Without a target there is no staging table: false is returned and nothing is created.
    if (!TabelaExiste(c, t.Principal))
        return false;
    const QChar sufixo = SufixoTemporaria(t.Principal);
    QStringList esperadas;
    QStringList selecao;
    for (const QString &col : ColunasTabela(c, t.Principal)) {
        esperadas << col + sufixo;
        // Each target column is renamed for the CREATE ... AS SELECT below, as in "CDFILIAL AS
        // CDFILIAL1".
        selecao << QStringLiteral("%1 AS %1%2").arg(col, sufixo);
    }
    if (TabelaExiste(c, t.Temporaria)) {
        QStringList atuais = ColunasTabela(c, t.Temporaria);
        // Sorted copies make the comparison order-insensitive; the same set of names keeps the
        // staging table as it is, returning false and listing nothing.
        QStringList a = atuais, b = esperadas;
        a.sort();
        b.sort();
        if (a == b)
            return false;
        // Any rows in the old staging table are dropped with it.
        executa(c, QStringLiteral("DROP TABLE %1").arg(t.Temporaria));
    }
    // CREATE TABLE AS with WHERE 1 = 0 copies the target's column types under the suffixed names
    // without copying rows.
    executa(c, QStringLiteral("CREATE TABLE %1 AS SELECT %2 FROM %3 WHERE 1 = 0")
                   .arg(t.Temporaria, selecao.join(QStringLiteral(", ")), t.Principal));
    if (lista)
        *lista << t.Temporaria;
    return true;
}

TADOConnection &conexaoPrincipal()
{
    // rdmPrincipal is set elsewhere; while it is null, this raises EADOError instead of
    // dereferencing it.
    if (!rdmPrincipal)
        throw EADOError(QStringLiteral("Conexão principal com o banco de dados não criada"));
    return rdmPrincipal->adcPrincipal;
}

QString tipoSql(const QString &idTipo, int tamanho, int decimais)
{
    // The letters are those EstruturaTabelas writes. A number without size takes 15, so ("N", 0,
    // 2) gives NUMERIC(15,2). Any other letter, "C" included, gives VARCHAR, with 250 when no size
    // is given.
    if (idTipo == QLatin1String("N"))
        return QStringLiteral("NUMERIC(%1,%2)").arg(tamanho > 0 ? tamanho : 15).arg(decimais);
    if (idTipo == QLatin1String("I"))
        return QStringLiteral("INTEGER");
    if (idTipo == QLatin1String("D"))
        return QStringLiteral("DATE");
    if (idTipo == QLatin1String("T"))
        return QStringLiteral("TIMESTAMP");
    if (idTipo == QLatin1String("B"))
        return QStringLiteral("BLOB");
    return QStringLiteral("VARCHAR(%1)").arg(tamanho > 0 ? tamanho : 250);
}

}  // namespace

bool UpdateMSDECache(TADOConnection &connection, QStringList *lista)
{
    bool mudou = false;
    // The schema upgrade runs first so the program's own tables exist before extras and staging
    // tables are checked, and its list of applied steps counts as changes.
    const QStringList aplicados = DbSchema::Upgrade(connection);
    if (!aplicados.isEmpty()) {
        mudou = true;
        if (lista)
            *lista << aplicados;
    }
    for (const TTabelaExtra &e : kExtras) {
        const QString nome = QString::fromLatin1(e.nome);
        if (TabelaExiste(connection, nome))
            continue;
        executa(connection, QStringLiteral("CREATE TABLE %1 (%2)").arg(nome, QString::fromLatin1(e.colunas)));
        mudou = true;
        if (lista)
            *lista << nome;
    }
    for (const TTabelaCache &t : TabelasCache())
        mudou = garanteTemporaria(connection, t, lista) || mudou;
    return mudou;
}

bool UpdateMSDECache(QWidget *, QStringList *lista)
{
    // The widget is not used; the main connection is taken, and its absence raises.
    return UpdateMSDECache(conexaoPrincipal(), lista);
}

QByteArray EstruturaTabelas(TADOConnection &connection, const QStringList &tabelas)
{
    // The extras' types are parsed once for the program's life.
    static const QHash<QString, QString> extras = tiposExtras();
    QList<TFieldDef> defs{{QStringLiteral("NMTABELA"), ftString, 30},
                          {QStringLiteral("NMCAMPO"), ftString, 30},
                          {QStringLiteral("IDTIPO"), ftString, 1},
                          {QStringLiteral("NRTAMANHO"), ftInteger},
                          {QStringLiteral("NRDECIMAIS"), ftInteger},
                          {QStringLiteral("NRORDEM"), ftInteger}};
    QList<QVector<QVariant>> linhas;
    // A table that does not exist is skipped without any row, and NRORDEM counts from 1 again
    // within each table.
    for (const QString &tabela : tabelas) {
        const QString nome = SafeIdentifier(tabela);
        if (!TabelaExiste(connection, nome))
            continue;
        int ordem = 0;
        for (const QString &col : ColunasTabela(connection, nome)) {
            QString tipo = QStringLiteral("C");
            // Without other information a column is described as text "C" of 250 characters.
            int tamanho = 250, decimais = 0;
            const QString extra = extras.value(col);
            if (!extra.isEmpty()) {
                if (extra.startsWith(QLatin1String("VARCHAR")))
                    tamanho = extra.mid(8).chopped(1).toInt();
                else if (extra.startsWith(QLatin1String("NUMERIC"))) {
                    tipo = QStringLiteral("N");
                    // "NUMERIC(15,2)" becomes "15,2", split into size 15 and 2 decimals.
                    const QStringList pd = extra.mid(8).chopped(1).split(QLatin1Char(','));
                    tamanho = pd.value(0).toInt();
                    decimais = pd.value(1).toInt();
                } else if (extra == QLatin1String("DATE"))
                    tipo = QStringLiteral("D");
                else if (extra == QLatin1String("TIMESTAMP"))
                    tipo = QStringLiteral("T");
                else if (extra == QLatin1String("INTEGER"))
                    tipo = QStringLiteral("I");
            } else {
                const DbSchema::TColumnInfo info = DbSchema::ColumnInfo(col);
                switch (info.Type) {
                case QMetaType::Double:
                    tipo = QStringLiteral("N");
                    tamanho = 15;
                    // For doubles the schema's Size is sent as the decimal count, with a fixed
                    // precision of 15.
                    decimais = info.Size;
                    break;
                case QMetaType::Int:
                case QMetaType::LongLong:
                    tipo = QStringLiteral("I");
                    tamanho = 0;
                    break;
                case QMetaType::QDate:
                    tipo = QStringLiteral("D");
                    tamanho = 0;
                    break;
                case QMetaType::QDateTime:
                    tipo = QStringLiteral("T");
                    tamanho = 0;
                    break;
                case QMetaType::QByteArray:
                    tipo = QStringLiteral("B");
                    tamanho = 0;
                    break;
                case QMetaType::QString:
                    tamanho = info.Size > 0 ? info.Size : 250;
                    break;
                default:
                    break;
                }
            }
            linhas << QVector<QVariant>{nome, col, tipo, tamanho, decimais, ++ordem};
        }
    }
    return DataPacket::Encode(defs, linhas);
}

QByteArray RestricoesTabelas(const QStringList &tabelas)
{
    QList<TFieldDef> defs{{QStringLiteral("NMTABELA"), ftString, 30},
                          {QStringLiteral("DSCHAVES"), ftString, 250}};
    QList<QVector<QVariant>> linhas;
    // Only names found in the cache list produce a row; lookup trims and ignores case, and the row
    // carries the list's own upper-case name.
    for (const QString &tabela : tabelas)
        if (const TTabelaCache *t = BuscaTabelaCache(tabela))
            linhas << QVector<QVariant>{t->Principal, t->Chaves};
    return DataPacket::Encode(defs, linhas);
}

void ConvertTableStructMSDE(TADOConnection &connection, const QByteArray &estrutura,
                            const QByteArray &restricoes, bool boCache)
{
    // The program's own tables first: an empty base gets them all.
    DbSchema::Upgrade(connection);

    // Maps each table name to its key columns, taken from the restrictions packet.
    QHash<QString, QStringList> chaves;
    if (!restricoes.isEmpty()) {
        const TPacketContent r = DataPacket::Decode(restricoes);
        int iTab = -1, iCh = -1;
        // Fields are found by name, ignoring case, so column order in the packet does not matter,
        // but both must be present.
        for (int i = 0; i < r.Fields.size(); ++i) {
            if (r.Fields[i].Name.compare(QLatin1String("NMTABELA"), Qt::CaseInsensitive) == 0)
                iTab = i;
            if (r.Fields[i].Name.compare(QLatin1String("DSCHAVES"), Qt::CaseInsensitive) == 0)
                iCh = i;
        }
        if (iTab < 0 || iCh < 0)
            throw EDatabaseError(QStringLiteral("Pacote de restrições inválido."));
        for (const auto &row : r.Rows) {
            QStringList campos;
            // The key list is split on ';' with empty pieces dropped, and each name goes through
            // SafeIdentifier like the table name, so lookups below match the normalised names
            // taken from the structure packet.
            for (const QString &c : row[iCh].toString().split(QLatin1Char(';'), Qt::SkipEmptyParts))
                campos << SafeIdentifier(c.trimmed());
            chaves.insert(SafeIdentifier(row[iTab].toString()), campos);
        }
    }

    if (!estrutura.isEmpty()) {
        const TPacketContent e = DataPacket::Decode(estrutura);
        QHash<QString, int> pos;
        // Field names are uppercased for lookup; NRORDEM is not required, because rows are taken
        // in packet order.
        for (int i = 0; i < e.Fields.size(); ++i)
            pos.insert(e.Fields[i].Name.toUpper(), i);
        for (const char *f : {"NMTABELA", "NMCAMPO", "IDTIPO", "NRTAMANHO", "NRDECIMAIS"})
            if (!pos.contains(QString::fromLatin1(f)))
                throw EDatabaseError(QStringLiteral("Pacote de estrutura inválido."));
        // Columns per table, in packet order.
        QStringList ordem;
        QHash<QString, QList<QPair<QString, QString>>> colunas;
        for (const auto &row : e.Rows) {
            const QString tabela = SafeIdentifier(row[pos["NMTABELA"]].toString());
            const QString campo = SafeIdentifier(row[pos["NMCAMPO"]].toString());
            const QString tipo = tipoSql(row[pos["IDTIPO"]].toString().trimmed().toUpper(),
                                         row[pos["NRTAMANHO"]].toInt(), row[pos["NRDECIMAIS"]].toInt());
            // A table's first appearance fixes its place, so tables are created in the order they
            // first occur in the packet.
            if (!colunas.contains(tabela))
                ordem << tabela;
            colunas[tabela] << qMakePair(campo, tipo);
        }
        for (const QString &tabela : ordem) {
            const auto &cols = colunas[tabela];
            if (!TabelaExiste(connection, tabela)) {
                const QStringList chave = chaves.value(tabela);
                QStringList defs;
                for (const auto &c : cols)
                    defs << c.first + QLatin1Char(' ') + c.second +
                                (chave.contains(c.first) ? QStringLiteral(" NOT NULL") : QString());
                // A table with no entry in the restrictions is created without a primary key.
                if (!chave.isEmpty())
                    defs << QStringLiteral("PRIMARY KEY (%1)").arg(chave.join(QStringLiteral(", ")));
                QString ddl = QStringLiteral("CREATE TABLE %1 (%2)").arg(tabela, defs.join(QStringLiteral(", ")));
                // PostgreSQL has no BLOB type, so the portable name is swapped for BYTEA.
                if (connection.Engine() == TDbEngine::Postgres)
                    ddl.replace(QLatin1String(" BLOB"), QLatin1String(" BYTEA"));
                executa(connection, ddl);
            } else {
                // An existing table only gains the columns it lacks; types of existing columns are
                // left as they are and nothing is dropped.
                const QStringList existentes = ColunasTabela(connection, tabela);
                for (const auto &c : cols)
                    if (!existentes.contains(c.first))
                        executa(connection,
                                QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                    .arg(tabela, c.first,
                                         connection.Engine() == TDbEngine::Postgres && c.second == QLatin1String("BLOB")
                                             ? QStringLiteral("BYTEA")
                                             : c.second));
            }
        }
    }
    // The staging refresh runs last so staging tables pick up columns just added to their targets.
    if (boCache)
        UpdateMSDECache(connection, nullptr);
}

void ConvertTableStructMSDE(const QByteArray &estrutura, const QByteArray &restricoes, bool boCache)
{
    // The main connection is used, and its absence raises before any packet is read.
    ConvertTableStructMSDE(conexaoPrincipal(), estrutura, restricoes, boCache);
}
