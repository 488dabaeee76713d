/*
 * Implements the server module TrdmLogin, which serves operator validation, till opening, session
 * loading and password control. Each get method runs one or a few SQL statements inside Guard and
 * returns a data packet or a single value; the till and password writers run inside GuardTrans
 * instead. The product and menu loaders share LeParamProduto, which reads the branch's sale
 * parameters, and selecaoProdutos, which turns those parameters into one product WHERE clause. The
 * password rules MesclaDireitos, LePictSenha and VerificaPictSenha are plain functions with no
 * database access. The exported free functions at the end forward each call through CallServer to
 * the TrdmLogin method of the same name.
 */
#include "startup/Srv_Zov00001.h"

#include "platform/ClientDataSet.h"
#include "platform/Formatting.h"
#include "platform/Paths.h"
#include "runtime/Criptografa.h"
#include "runtime/Srv_consiste.h"
#include "runtime/Zov_proximocodigo.h"

#include <QDateTime>
#include <algorithm>

namespace {

// Bind names shared by the statements below. Each SQL text refers to them with a leading colon,
// for example :P_CDFILIAL.
const QString P_FILIAL = QStringLiteral("P_CDFILIAL");
const QString P_CAIXA = QStringLiteral("P_CDCAIXA");
const QString P_OPERADOR = QStringLiteral("P_CDOPERADOR");
const QString P_CONF = QStringLiteral("P_NRCONFTELA");

// Shift openings are keys to the second. SQLite keeps moments as text, and a
// row written elsewhere may carry no milliseconds, so compare normalised.
QString momentoIgual(const QString &coluna, const QString &param, TDbEngine engine)
{
    // On SQLite both sides go through datetime(), so a stored text with milliseconds and a bound
    // value without them still compare equal to the second. Other engines compare the typed column
    // directly.
    if (engine == TDbEngine::SQLite)
        return QStringLiteral("datetime(%1) = datetime(:%2)").arg(coluna, param);
    return QStringLiteral("%1 = :%2").arg(coluna, param);
}

// The opening moment as the login dialog sends it (local format); an
// ISO text is accepted too.
QDateTime leMomento(const QString &texto)
{
    QDateTime dt;
    // The local format is tried first, so a text both parsers could read is taken the way the
    // login dialog writes it. Before the ISO attempt the text is trimmed. A text neither parser
    // accepts throws EConvertError; every caller parses before its first statement, so nothing is
    // written in that case.
    if (TryStrToDateTime(texto, dt))
        return dt;
    dt = QDateTime::fromString(texto.trimmed(), Qt::ISODate);
    if (dt.isValid())
        return dt;
    throw EConvertError(QStringLiteral("'%1' não é uma data e hora válida").arg(texto));
}

QString texto(const QVariant &v)
{
    // Turns a database NULL into an empty QString, so callers can trim and compare without an
    // isNull test.
    return v.isNull() ? QString() : v.toString();
}

// Last product level: the current catalogue rows. A catalogue that carries
// no levels at all is one level.
const char *const kUltimoNivel =
    "COALESCE(P.CDNVPRODUTO, '') = COALESCE((SELECT MAX(X.CDNVPRODUTO) FROM PRODUTO X), '')";
// A product counts as active when its flag is NULL or 'S'; any other value excludes it.
const char *const kAtivo = "(P.IDPRODATIVPR IS NULL OR P.IDPRODATIVPR = 'S')";
// Keeps only products listed for the branch in PRODMODFILI. :P_CDFILIAL must be bound.
const char *const kNoModelo =
    "P.CDPRODUTO IN (SELECT M.CDPRODUTO FROM PRODMODFILI M WHERE M.CDFILIAL = :P_CDFILIAL)";
// Keeps products of sale group :P_CDGRPRODPDV whose subgroup row belongs to the branch or carries
// the literal 'P'.
const char *const kNoGrupo =
    "P.CDPRODUTO IN (SELECT S.CDPRODUTO FROM PRSUBGRPROD S WHERE S.CDGRUPPROD = :P_CDGRPRODPDV"
    " AND S.CDFILISUBGR IN ('P', :P_CDFILIAL))";
// Keeps products of market segment :P_CDSEGMER. A NULL bind matches nothing.
const char *const kNoSegmento =
    "P.CDPRODUTO IN (SELECT G.CDPRODUTO FROM PRODUTOSEG G WHERE G.CDSEGMER = :P_CDSEGMER)";

}  // namespace

// adcLogin is built on the base module's Connection(). It is consulted only for Engine(), in
// setGravaTurCaixa.
TrdmLogin::TrdmLogin() : TServerModule(QStringLiteral("Login")), adcLogin(Connection())
{
}

// ------------------------------------------------------------ operator, rights

TServerResult TrdmLogin::getValOperador(const QString &operador, const QString &filial)
{
    // Builds the reply from fixed field definitions rather than from the query's shape. The caller
    // therefore always sees HABILITADO and IDOPERATIVO, even for an unknown operator, which gets
    // an empty but fully defined packet.
    return Guard([&] {
        TClientDataSet cds(QStringLiteral("cdsValOperador"));
        TFieldDefs &d = cds.FieldDefs();
        d.Add(QStringLiteral("CDOPERADOR"), ftString, 20);
        d.Add(QStringLiteral("NMOPERADOR"), ftString, 40);
        // Holds the stored hash, which is longer than the old scrambled form.
        d.Add(QStringLiteral("CDSENHOPER"), ftString, 200);
        d.Add(QStringLiteral("HABILITADO"), ftString, 1);
        d.Add(QStringLiteral("IDOPERATIVO"), ftString, 1);
        d.Add(QStringLiteral("DSSENHACAIXA"), ftString, 100);
        d.Add(QStringLiteral("DTULTATUSENH"), ftDateTime);
        d.Add(QStringLiteral("IDSTATUSENHA"), ftString, 1);
        d.Add(QStringLiteral("DTULTACESOPER"), ftDateTime);
        cds.CreateDataSet();

        // The group joins mean an operator with no group returns no rows and is reported like an
        // unknown one. With several groups, the ORDER BY puts the lowest group code first, and
        // that first row is the one copied below.
        auto q = Open(QStringLiteral(
                          "SELECT O.CDOPERADOR, O.NMOPERADOR, O.CDSENHOPER, O.IDOPERATIVO,"
                          " O.DTULTATUSENH, O.IDSTATUSENHA, O.DTULTACESOPER, G.DSSENHACAIXA"
                          " FROM OPERADOR O"
                          " JOIN OPERGRUPOP OG ON OG.CDOPERADOR = O.CDOPERADOR"
                          " JOIN GRUPOPER G ON G.CDGRUPOPER = OG.CDGRUPOPER"
                          " WHERE O.CDOPERADOR = :P_CDOPERADOR"
                          " ORDER BY OG.CDGRUPOPER"),
                      {{P_OPERADOR, operador}});
        if (q->IsEmpty())
            return TServerResult::Packet(cds.Data());

        // Counts the operator's FILIOPER links to the requested branch. Zero links marks
        // HABILITADO 'N' and leaves IDOPERATIVO null.
        const int vinculos = ReadValue(QStringLiteral("SELECT COUNT(*) FROM FILIOPER"
                                                      " WHERE CDOPERADOR = :P_CDOPERADOR"
                                                      " AND CDFILIAL = :P_CDFILIAL"),
                                       {{P_OPERADOR, operador}, {P_FILIAL, filial}})
                                 .toInt();
        cds.Append();
        // IDOPERATIVO is left out of this copy because it is decided below from the branch link.
        for (const char *c : {"CDOPERADOR", "NMOPERADOR", "CDSENHOPER", "DSSENHACAIXA",
                              "DTULTATUSENH", "IDSTATUSENHA", "DTULTACESOPER"})
            cds.FieldByName(QLatin1String(c)).SetValue(q->FieldByName(QLatin1String(c)));
        if (vinculos == 0) {
            cds.FieldByName(QStringLiteral("HABILITADO")).SetAsString(QStringLiteral("N"));
        } else {
            QString operativo = texto(q->FieldByName(QStringLiteral("IDOPERATIVO")));
            // A blank or NULL status becomes 'A'. An operator linked to the branch with no
            // recorded status therefore leaves as IDOPERATIVO 'A', HABILITADO 'S'.
            if (operativo.trimmed().isEmpty())
                operativo = QStringLiteral("A");
            cds.FieldByName(QStringLiteral("IDOPERATIVO")).SetAsString(operativo);
            cds.FieldByName(QStringLiteral("HABILITADO")).SetAsString(QStringLiteral("S"));
        }
        cds.Post();
        return TServerResult::Packet(cds.Data());
    });
}

TServerResult TrdmLogin::getValGrupoOperador(const QString &operador)
{
    return Guard([&] {
        // Codes are stored zero-filled; the typed code is brought to that form
        // for both steps, so an operator typed without zeros is not reported
        // as having no group.
        const QString codigo = Srv_consiste::Ajusta(operador, 12);
        const int existe = ReadValue(QStringLiteral("SELECT COUNT(*) FROM OPERADOR"
                                                    " WHERE CDOPERADOR = :P_CDOPERADOR"),
                                     {{P_OPERADOR, codigo}})
                               .toInt();
        // Three outcomes. OPE_NEXISTE means no operator row matches the padded code; OPE_SEMGRUPO
        // means the operator exists but the joins find no group; OK means both steps succeeded.
        if (existe <= 0)
            return TServerResult::Value(QStringLiteral("OPE_NEXISTE"));
        const int grupos = ReadValue(QStringLiteral("SELECT COUNT(*) FROM OPERADOR O"
                                                    " JOIN OPERGRUPOP OG ON OG.CDOPERADOR = O.CDOPERADOR"
                                                    " JOIN GRUPOPER G ON G.CDGRUPOPER = OG.CDGRUPOPER"
                                                    " WHERE O.CDOPERADOR = :P_CDOPERADOR"),
                                     {{P_OPERADOR, codigo}})
                               .toInt();
        return TServerResult::Value(grupos > 0 ? QStringLiteral("OK") : QStringLiteral("OPE_SEMGRUPO"));
    });
}

TServerResult TrdmLogin::getControleAcess(const QString &operador)
{
    // Returns at most one row: the operator, the lowest group code, and one rights string for all
    // of that operator's groups.
    return Guard([&] {
        TClientDataSet cds(QStringLiteral("cdsContAcess"));
        cds.FieldDefs().Add(QStringLiteral("CDOPERADOR"), ftString, 12);
        cds.FieldDefs().Add(QStringLiteral("CDGRUPOPER"), ftString, 2);
        cds.FieldDefs().Add(QStringLiteral("DSSENHACAIXA"), ftString, 100);
        cds.CreateDataSet();

        // A fixed order, so the group code reported never depends on the engine.
        auto q = Open(QStringLiteral("SELECT OG.CDOPERADOR, OG.CDGRUPOPER, G.DSSENHACAIXA"
                                     " FROM OPERGRUPOP OG"
                                     " JOIN GRUPOPER G ON G.CDGRUPOPER = OG.CDGRUPOPER"
                                     " WHERE OG.CDOPERADOR = :P_CDOPERADOR"
                                     " ORDER BY OG.CDGRUPOPER"),
                      {{P_OPERADOR, operador}});
        QStringList direitos;
        // Every group's rights are read before the empty test. For an operator with no groups the
        // loop runs zero times and the packet goes back with no rows.
        for (q->First(); !q->Eof(); q->Next())
            direitos << texto(q->FieldByName(QStringLiteral("DSSENHACAIXA")));
        if (q->IsEmpty())
            return TServerResult::Packet(cds.Data());
        // Rewinds because the loop left the cursor at Eof. Operator and group are then read from
        // the first row, the one with the lowest code.
        q->First();
        cds.Append();
        cds.FieldByName(QStringLiteral("CDOPERADOR")).SetValue(q->FieldByName(QStringLiteral("CDOPERADOR")));
        cds.FieldByName(QStringLiteral("CDGRUPOPER")).SetValue(q->FieldByName(QStringLiteral("CDGRUPOPER")));
        // A single group's rights are copied as stored, NULL included. Two or more groups are
        // merged character by character through MesclaDireitos.
        if (direitos.size() == 1)
            cds.FieldByName(QStringLiteral("DSSENHACAIXA")).SetValue(q->FieldByName(QStringLiteral("DSSENHACAIXA")));
        else
            cds.FieldByName(QStringLiteral("DSSENHACAIXA")).SetAsString(Srv_Zov00001::MesclaDireitos(direitos));
        cds.Post();
        return TServerResult::Packet(cds.Data());
    });
}

TServerResult TrdmLogin::getOperador()
{
    return Guard([&] {
        // Every operator with its stored password value, no branch filter, ordered by code.
        return Read(QStringLiteral("SELECT CDOPERADOR, CDSENHOPER, NMOPERADOR FROM OPERADOR"
                                   " ORDER BY CDOPERADOR"));
    });
}

TServerResult TrdmLogin::getFiliOper(const QString &filial)
{
    return Guard([&] {
        return Read(QStringLiteral("SELECT CDOPERADOR, CDFILIAL, IDEXIBAVISO, DTULTATUFOPE FROM FILIOPER"
                                   " WHERE CDFILIAL = :P_CDFILIAL ORDER BY CDOPERADOR"),
                    {{P_FILIAL, filial}});
    });
}

TServerResult TrdmLogin::getGarcom(const QString &garcom)
{
    return Guard([&] {
        const QString campos = QStringLiteral(
            "SELECT CDVENDEDOR, NMFANVEN, CDOPERADOR, CDFILIAL, CDCAIXA, ' ' AS HABILITADO"
            " FROM VENDEDOR");
        // The literal 'T' selects every waiter; any other value is matched as one CDVENDEDOR.
        // HABILITADO is a constant single space, so the field exists in the packet with a blank
        // value.
        if (garcom == QLatin1String("T"))
            return Read(campos + QStringLiteral(" ORDER BY CDVENDEDOR"));
        return Read(campos + QStringLiteral(" WHERE CDVENDEDOR = :P_CDVENDEDOR ORDER BY CDVENDEDOR"),
                    {{QStringLiteral("P_CDVENDEDOR"), garcom}});
    });
}

TServerResult TrdmLogin::getValFilial(const QString &filial, const QString &)
{
    return Guard([&] {
        // The LEFT JOIN keeps a branch that has no PARAVEND row, with those columns null. A branch
        // with several PARAVEND rows repeats once per row, in CDPARAVEND order. CDPICTPROD is the
        // highest value in all of PARAMGERAL, whatever the branch. The second argument is not
        // read.
        return Read(QStringLiteral(
                        "SELECT F.CDFILIAL, F.NMFILIAL, F.CDSEGMER, PV.CDCLIENTE, PV.CDGRPRODPDV,"
                        " PV.CDLOJA, PV.IDIMPCUPFIS,"
                        " (SELECT MAX(PG.CDPICTPROD) FROM PARAMGERAL PG) AS CDPICTPROD"
                        " FROM FILIAL F"
                        " LEFT JOIN PARAVEND PV ON PV.CDFILIAL = F.CDFILIAL"
                        " WHERE F.CDFILIAL = :P_CDFILIAL"
                        " ORDER BY PV.CDPARAVEND"),
                    {{P_FILIAL, filial}});
    });
}

TServerResult TrdmLogin::getEndFilial(const QString &filial)
{
    return Guard([&] {
        // Only address rows of type 'P' join, so a branch without one returns nothing. The
        // municipality is optional and must match on both code and state.
        return Read(QStringLiteral(
                        "SELECT F.CDFILIAL, F.NMFILIAL, F.NMRAZSOCFILI, F.CDINSCMUNI,"
                        " E.DSENDEFILI, E.SGESTADO, E.NRTELEFILI, E.NMBAIRFILI, M.NMMUNICIPIO"
                        " FROM FILIAL F"
                        " JOIN ENDEFILI E ON E.CDFILIAL = F.CDFILIAL AND E.IDTPENDEFILI = 'P'"
                        " LEFT JOIN MUNICIPIO M ON M.CDMUNICIPIO = E.CDMUNICIPIO"
                        " AND M.SGESTADO = E.SGESTADO"
                        " WHERE F.CDFILIAL = :P_CDFILIAL"),
                    {{P_FILIAL, filial}});
    });
}

TServerResult TrdmLogin::getvalLoja(const QString &loja, const QString &filial, const QString &)
{
    return Guard([&] {
        // The store code comes first in the signature but the branch is bound alongside it, so the
        // same CDLOJA under another branch is not returned. The third argument is not read.
        return Read(QStringLiteral(
                        "SELECT CDLOJA, NMLOJA, IDCOMANDAVEN, IDCOMISVENDA, VRCOMISVENDA, NRMESAPADRAO,"
                        " IDUTIVENDPAD, CDVENDPADRAO, IDCOUVERART, CDPRODCONSUM, CDPRODCONSUF,"
                        " IDRATEIOCOMI, CDCLIENTERAT, NRMINSEMCONS, CDPRODCOUVER, IDCONSUMAMIN,"
                        " IDLUGARMESA, IDCONTROPROD, CDPRODCOMVEN, IDSOLOBSPED, IDSOLOBSCAN,"
                        " IDTIPCOBRA, IDCOMANDAAUT, IDPOSOBSPED, IDBLOQCOMPARC, IDIMPCNPJCLIE,"
                        " IDUTLSENHAOPER, IDIMPRCUPTEFRED"
                        " FROM LOJA WHERE CDFILIAL = :P_CDFILIAL AND CDLOJA = :P_CDLOJA"),
                    {{P_FILIAL, filial}, {QStringLiteral("P_CDLOJA"), loja}});
    });
}

TServerResult TrdmLogin::getValCaixa(const QString &filial, const QString &loja, const QString &caixa)
{
    return Guard([&] {
        // The screen configuration is optional: without a CONFTELA match, DSFUNDOTELA is null but
        // the till row still returns.
        return Read(QStringLiteral(
                        "SELECT C.CDCAIXA, C.NMCAIXA, C.IDCOLETOR, C.NRCONFTELA, C.IDUTILTEF,"
                        " C.VRABERCAIX, CT.DSFUNDOTELA"
                        " FROM CAIXA C"
                        " LEFT JOIN CONFTELA CT ON CT.CDFILIAL = C.CDFILIAL"
                        " AND CT.NRCONFTELA = C.NRCONFTELA"
                        " WHERE C.CDFILIAL = :P_CDFILIAL AND C.CDCAIXA = :P_CDCAIXA"
                        " AND C.CDLOJA = :P_CDLOJA"),
                    {{P_FILIAL, filial}, {P_CAIXA, caixa}, {QStringLiteral("P_CDLOJA"), loja}});
    });
}

// ------------------------------------------------------------ till opening

TServerResult TrdmLogin::setAbreCaixa(const QString &filial, const QString &caixa,
                                      const QString &abertura, const QString &operador,
                                      const QString &coo, const QString &gnf, const QString &serie,
                                      double valor, const QString &tipoRece, const QString &nrEcf,
                                      const QString &tag)
{
    // Records a shift opening in up to three inserts: a DOCNFISCECF row, the TURCAIXA shift keyed
    // by the opening moment, and the MOVCAIXA movement of type 'A' that carries the opening
    // amount.
    return GuardTrans([&] {
        const QDateTime momento = leMomento(abertura);
        const QDate dia = momento.date();
        const QDateTime agora = QDateTime::currentDateTime();

        QVariant seqDoc;  // null: no document written
        // The document row is written only when coo is not empty and valor is positive. Otherwise
        // seqDoc stays a null QVariant and MOVCAIXA's NRSEQCAIXADOCNF receives it as is. The
        // document's DTHRFINEMISEFC takes the current clock, while DTMOVIDOCNFIS takes the day of
        // the opening moment.
        if (!Srv_consiste::EmptyString(coo) && valor > 0) {
            seqDoc = TdtmZovProxCodigo().PrxDocNFiscEcf(serie);
            Exec(QStringLiteral(
                     "INSERT INTO DOCNFISCECF (NRSERIEEFCDOCNF, NRSEQECFDOCNF, NRCOODOCNFIS,"
                     " NRGNFDOCNFIS, NRGRGDOCNFIS, NRCDCDOCNFIS, IDTPDENOMDOCNF, DTHRFINEMISEFC,"
                     " DTMOVIDOCNFIS) VALUES (:P_SERIE, :P_SEQ, :P_COO, :P_GNF, NULL, NULL, 'CN',"
                     " :P_AGORA, :P_DIA)"),
                 {{QStringLiteral("P_SERIE"), serie},
                  {QStringLiteral("P_SEQ"), seqDoc},
                  {QStringLiteral("P_COO"), coo},
                  {QStringLiteral("P_GNF"), gnf},
                  {QStringLiteral("P_AGORA"), agora},
                  {QStringLiteral("P_DIA"), dia}});
        }

        // The same operator code fills both CDOPERADOR and CDOPERABER. setGravaTurCaixa can later
        // replace CDOPERADOR alone, which leaves the opener recorded. An empty nrEcf is stored as
        // a null value.
        Exec(QStringLiteral("INSERT INTO TURCAIXA (CDFILIAL, CDCAIXA, DTABERCAIX, CDOPERADOR,"
                            " CDOPERABER, DTMOVTURCAIX, NRECFTURCAIX)"
                            " VALUES (:P_CDFILIAL, :P_CDCAIXA, :P_ABERTURA, :P_CDOPERADOR,"
                            " :P_CDOPERADOR, :P_DIA, :P_NRECF)"),
             {{P_FILIAL, filial},
              {P_CAIXA, caixa},
              {QStringLiteral("P_ABERTURA"), momento},
              {P_OPERADOR, operador},
              {QStringLiteral("P_DIA"), dia},
              {QStringLiteral("P_NRECF"), Srv_consiste::EmptyString(nrEcf) ? QVariant() : QVariant(nrEcf)}});

        QString tipo = tipoRece;
        // The six-dash value asks for the lowest CDTIPORECE in the table. If TIPORECE is empty,
        // the NULL from MIN becomes an empty string through texto.
        if (tipo == QLatin1String("------"))
            tipo = texto(ReadValue(QStringLiteral("SELECT MIN(CDTIPORECE) FROM TIPORECE")));
        // The sequence is asked for with the same branch, till and opening moment that key the
        // movement. DTHRINCMOV repeats the opening moment rather than the current time.
        const QString seqMov = TdtmZovProxCodigo().PrxMovCaixa(filial, caixa, momento, 1, tag);
        Exec(QStringLiteral("INSERT INTO MOVCAIXA (CDFILIAL, CDCAIXA, DTABERCAIX, NRSEQUMOVI,"
                            " IDTIPOMOVIVE, VRMOVIVEND, CDTIPORECE, DTHRINCMOV, DTMOVIMCAIXA,"
                            " NRSERCAIXADOCNF, NRSEQCAIXADOCNF)"
                            " VALUES (:P_CDFILIAL, :P_CDCAIXA, :P_ABERTURA, :P_SEQ, 'A', :P_VALOR,"
                            " :P_TIPO, :P_ABERTURA, :P_DIA, :P_SERIE, :P_SEQDOC)"),
             {{P_FILIAL, filial},
              {P_CAIXA, caixa},
              {QStringLiteral("P_ABERTURA"), momento},
              {QStringLiteral("P_SEQ"), seqMov},
              {QStringLiteral("P_VALOR"), valor},
              {QStringLiteral("P_TIPO"), tipo},
              {QStringLiteral("P_DIA"), dia},
              {QStringLiteral("P_SERIE"), serie},
              {QStringLiteral("P_SEQDOC"), seqDoc}});
    });
}

TServerResult TrdmLogin::setGravaTurCaixa(const QString &filial, const QString &caixa,
                                          const QString &abertura, const QString &operador)
{
    return GuardTrans([&] {
        const QDateTime momento = leMomento(abertura);
        // Finds the shift by branch, till and opening moment through momentoIgual. The moment must
        // be the one given to setAbreCaixa, at least to the second. The affected row count is not
        // checked, so an unmatched shift changes nothing silently.
        Exec(QStringLiteral("UPDATE TURCAIXA SET CDOPERADOR = :P_CDOPERADOR"
                            " WHERE CDFILIAL = :P_CDFILIAL AND CDCAIXA = :P_CDCAIXA AND ")
                 + momentoIgual(QStringLiteral("DTABERCAIX"), QStringLiteral("P_ABERTURA"),
                                adcLogin.Engine()),
             {{P_OPERADOR, operador},
              {P_FILIAL, filial},
              {P_CAIXA, caixa},
              {QStringLiteral("P_ABERTURA"), momento}});
    });
}

TServerResult TrdmLogin::getValidaAbertura(const QString &filial, const QString &caixa)
{
    return Guard([&] {
        // Lists the till's open shifts (DTFECHCAIX null) together with their opening movement,
        // oldest first. The inner joins drop any shift whose operator, 'A' movement or payment
        // kind row is missing.
        return Read(QStringLiteral(
                        "SELECT T.DTABERCAIX, T.CDOPERADOR, O.NMOPERADOR, M.VRMOVIVEND,"
                        " M.CDTIPORECE, R.NMTIPORECE"
                        " FROM TURCAIXA T"
                        " JOIN OPERADOR O ON O.CDOPERADOR = T.CDOPERADOR"
                        " JOIN MOVCAIXA M ON M.CDFILIAL = T.CDFILIAL AND M.CDCAIXA = T.CDCAIXA"
                        " AND M.DTABERCAIX = T.DTABERCAIX AND M.IDTIPOMOVIVE = 'A'"
                        " JOIN TIPORECE R ON R.CDTIPORECE = M.CDTIPORECE"
                        " WHERE T.CDFILIAL = :P_CDFILIAL AND T.CDCAIXA = :P_CDCAIXA"
                        " AND T.DTFECHCAIX IS NULL"
                        " ORDER BY T.DTABERCAIX"),
                    {{P_FILIAL, filial}, {P_CAIXA, caixa}});
    });
}

TServerResult TrdmLogin::getValAbertura(const QString &filial, const QString &caixa, const QString &)
{
    // The third argument is dropped; the result is exactly that of getValidaAbertura.
    return getValidaAbertura(filial, caixa);
}

TServerResult TrdmLogin::getCxString(const QString &filial, const QString &caixa, const QString &)
{
    return Guard([&] {
        // CDFILIAL and CDLOJA of the branch and store are the till's own (they
        // are the join keys), so they come once, from CAIXA.
        return Read(QStringLiteral(
                        "SELECT C.*, F.NMFILIAL, F.CDEMPRESA, L.NMLOJA, L.NRMESAPADRAO,"
                        " L.CDVENDPADRAO, L.CDPRODCOUVER, L.CDPRODCONSUM, L.IDSOLOBSPED,"
                        " L.IDSOLOBSCAN, CT.DSFUNDOTELA, PV.CDCLIENTE"
                        " FROM CAIXA C"
                        " JOIN FILIAL F ON F.CDFILIAL = C.CDFILIAL"
                        " JOIN LOJA L ON L.CDFILIAL = C.CDFILIAL AND L.CDLOJA = C.CDLOJA"
                        " JOIN CONFTELA CT ON CT.CDFILIAL = C.CDFILICONFTE"
                        " AND CT.NRCONFTELA = C.NRCONFTELA"
                        " JOIN PARAVEND PV ON PV.CDFILIAL = C.CDFILIAL"
                        " WHERE C.CDFILIAL = :P_CDFILIAL AND C.CDCAIXA = :P_CDCAIXA"
                        " ORDER BY PV.CDPARAVEND"),
                    {{P_FILIAL, filial}, {P_CAIXA, caixa}});
    });
}

TServerResult TrdmLogin::getPrxMovCaixa(const QString &filial, const QString &caixa,
                                        const QString &abertura, const QString &tag)
{
    return Guard([&] {
        // Makes the same sequence call setAbreCaixa makes, after parsing the opening with
        // leMomento. It returns the result as a single value and writes nothing.
        return TServerResult::Value(
            TdtmZovProxCodigo().PrxMovCaixa(filial, caixa, leMomento(abertura), 1, tag));
    });
}

TServerResult TrdmLogin::getDatRedzNCad(const QString &filial, const QString &caixa)
{
    return Guard([&] {
        // The window is open at both ends, to the second.
        const QDateTime agora = QDateTime::currentDateTime();
        // Both bounds are bound as text in this one format, so the two SQL variants compare
        // against the same strings.
        const QString fmt = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        // The first text uses SQLite's datetime() and date() on text columns; the second casts the
        // string bounds and compares dates with CAST for other engines. DISTINCT leaves one row
        // per sale moment.
        const TSqlText sql = TSqlText::PerEngine(
            QStringLiteral(
                "SELECT DISTINCT V.DTENTRVENDA FROM VENDA V"
                " WHERE V.CDFILIAL = :P_CDFILIAL AND V.CDCAIXA = :P_CDCAIXA"
                " AND datetime(V.DTENTRVENDA) > :P_INI AND datetime(V.DTENTRVENDA) < :P_FIM"
                " AND NOT EXISTS (SELECT 1 FROM REDUCAOZ R WHERE R.CDFILIAL = V.CDFILIAL"
                " AND R.CDCAIXA = V.CDCAIXA AND date(R.DTREDUCAOZ) = date(V.DTENTRVENDA))"
                " ORDER BY V.DTENTRVENDA"),
            QStringLiteral(
                "SELECT DISTINCT V.DTENTRVENDA FROM VENDA V"
                " WHERE V.CDFILIAL = :P_CDFILIAL AND V.CDCAIXA = :P_CDCAIXA"
                " AND V.DTENTRVENDA > CAST(:P_INI AS TIMESTAMP)"
                " AND V.DTENTRVENDA < CAST(:P_FIM AS TIMESTAMP)"
                " AND NOT EXISTS (SELECT 1 FROM REDUCAOZ R WHERE R.CDFILIAL = V.CDFILIAL"
                " AND R.CDCAIXA = V.CDCAIXA AND CAST(R.DTREDUCAOZ AS DATE) = CAST(V.DTENTRVENDA AS DATE))"
                " ORDER BY V.DTENTRVENDA"));
        return Read(sql, {{P_FILIAL, filial},
                          {P_CAIXA, caixa},
                          {QStringLiteral("P_INI"), agora.addDays(-6).toString(fmt)},
                          {QStringLiteral("P_FIM"), agora.addDays(-1).toString(fmt)}});
    });
}

TServerResult TrdmLogin::getDadosUltRedZ(const QString &filial, const QString &caixa)
{
    return Guard([&] {
        // The newest reduction comes first by DTREDUCAOZ, and only that row is read.
        auto q = Open(QStringLiteral("SELECT NRREDREDZ, NRREINIREDZ FROM REDUCAOZ"
                                     " WHERE CDFILIAL = :P_CDFILIAL AND CDCAIXA = :P_CDCAIXA"
                                     " ORDER BY DTREDUCAOZ DESC"),
                      {{P_FILIAL, filial}, {P_CAIXA, caixa}});
        // A till with no reduction yields a bare "@", so a caller splitting on "@" gets two empty
        // parts.
        if (q->IsEmpty())
            return TServerResult::Value(QStringLiteral("@"));
        // Example: NRREDREDZ 125 and NRREINIREDZ 3 give "125@3". A NULL side becomes empty through
        // texto.
        return TServerResult::Value(texto(q->FieldByName(QStringLiteral("NRREDREDZ"))) + QLatin1Char('@')
                                    + texto(q->FieldByName(QStringLiteral("NRREINIREDZ"))));
    });
}

// ------------------------------------------------------------ session loaders

TServerResult TrdmLogin::getParLocal(const QString &filial, const QString &caixa, const QString &)
{
    return Guard([&] {
        // The till row's device settings. The third argument is not read.
        return Read(QStringLiteral(
                        "SELECT CDFILIAL, CDCAIXA, CDPORTABAL, IDTIPOBAL, NRVELOCBAL, CDPORTAIMPFI,"
                        " IDTIPOIMPFI, CDPORTAIMPNF, IDTIPOIMPNF, IDTPVENDIMPNF1, IDTIPOIMPNF2,"
                        " CDPORTAIMPNF2, IDTPVENDIMPNF2, CDPORTACAT, IDTIPOCAT, NRCOLETCAT,"
                        " CDPORTAPROX, IDTIPOPROX, NRVELOCPROX, IDTIPOTECLAD, IDTIPOGAVETA,"
                        " CDPORTADISP, IDTIPODISP, CDPORTAOPT, IDTIPOOPT, NRVELOCOPT,"
                        " IDTIPOIMPCHQ, CDPORTACHQ, NRVELOVCHQ, NMMUNICIPCHQ, NMNOMINALCHQ"
                        " FROM CAIXA WHERE CDFILIAL = :P_CDFILIAL AND CDCAIXA = :P_CDCAIXA"),
                    {{P_FILIAL, filial}, {P_CAIXA, caixa}});
    });
}

TServerResult TrdmLogin::getConfTipoRece(const QString &filial, const QString &nrConfTela, const QString &)
{
    return Guard([&] {
        // Columns shared by both halves of the union below. They end with a comma because each
        // half appends its own columns after them.
        const QString item = QStringLiteral(
            "I.CDFILIAL, I.NRCONFTELA, I.IDTPBUTTON, I.NRBUTTON, I.NRPGCONFTELA, I.IDTPBUTONAUX,"
            " I.NRBUTTONAUX, I.NRPGCONFTAUX, I.CDIDENTBUTON, I.DSBUTTON, I.NRCOLORTEXT,"
            " I.NRCOLORBACK, I.DSMESSAGEBUT, I.DSIMAGEMBUT, ");
        // Type '5' buttons join their TIPORECE. Types '6', 'G' and 'H' keep the same item columns
        // and fill the payment columns with NULL, or 0 for the two amounts. UNION ALL matches
        // columns by position, so both halves must keep 21 columns after the item list, in the
        // same order. A blank or NULL DSIMPFISCAL falls back to NMTIPORECE. ORDER BY 5, 4 sorts by
        // NRPGCONFTELA, then NRBUTTON.
        return Read(QStringLiteral("SELECT ") + item + QStringLiteral(
                        "T.CDTIPORECE, T.NMTIPORECE, T.VRTAXAADMI, T.VRMINCARTAO, T.CDTIPOTROCO,"
                        " T.IDEMIVALE, T.IDVALE, T.NRORDTROCO, T.IDDEBCLIE, T.CDFPIMPFIS, T.IDTIPORECE,"
                        " T.CDTPINDICE, T.IDPERVALOR, T.CDINDICE,"
                        " COALESCE(NULLIF(TRIM(T.DSIMPFISCAL), ''), T.NMTIPORECE) AS DSIMPFISCAL,"
                        " T.CDADMINCART, T.CDBANCARTCR, T.IDMOSTRARECE, T.IDDESABTEF, I.NRFONTETEXT,"
                        " T.IDSANGRIAAUTO"
                        " FROM ITMENUCONFTE I JOIN TIPORECE T ON T.CDTIPORECE = I.CDIDENTBUTON"
                        " WHERE I.CDFILIAL = :P_CDFILIAL AND I.NRCONFTELA = :P_NRCONFTELA"
                        " AND I.IDTPBUTTON = '5'"
                        " UNION ALL SELECT ") + item + QStringLiteral(
                        "NULL, NULL, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
                        " NULL, NULL, NULL, NULL, NULL, I.NRFONTETEXT, NULL"
                        " FROM ITMENUCONFTE I"
                        " WHERE I.CDFILIAL = :P_CDFILIAL AND I.NRCONFTELA = :P_NRCONFTELA"
                        " AND I.IDTPBUTTON IN ('6', 'G', 'H')"
                        " ORDER BY 5, 4"),
                    {{P_FILIAL, filial}, {P_CONF, nrConfTela}});
    });
}

TServerResult TrdmLogin::getEmpresa(const QString &filial)
{
    return Guard([&] {
        // E.* follows the two aliased columns, so the company's NRINSCESTA and CDINSCMUNI also
        // appear under their own names.
        return Read(QStringLiteral("SELECT F.CDFILIAL, E.NRINSCESTA AS CDINSCESTAEMPR,"
                                   " E.CDINSCMUNI AS CDINSCMUNIEMPR, E.*"
                                   " FROM FILIAL F JOIN EMPRESA E ON E.CDEMPRESA = F.CDEMPRESA"
                                   " WHERE F.CDFILIAL = :P_CDFILIAL"),
                    {{P_FILIAL, filial}});
    });
}

TServerResult TrdmLogin::getCliente(const QString &filial)
{
    return Guard([&] {
        // Only clients linked to the branch through CLIENFILIAL are returned.
        return Read(QStringLiteral("SELECT C.CDCLIENTE, C.IDTPIJURCLIE, C.NRINSJURCLIE, C.NMRAZSOCCLIE,"
                                   " C.NMFANTCLIE, C.CDEXCLIENTE, C.CDFILTABPREC, C.CDTABEPREC"
                                   " FROM CLIENTE C JOIN CLIENFILIAL CF ON CF.CDCLIENTE = C.CDCLIENTE"
                                   " WHERE CF.CDFILIAL = :P_CDFILIAL ORDER BY C.CDCLIENTE"),
                    {{P_FILIAL, filial}});
    });
}

TServerResult TrdmLogin::getParaVend(const QString &filial)
{
    return Guard([&] {
        return Read(QStringLiteral("SELECT CDFILIAL, CDPARAVEND, IDACRIMPOSTO, IDCRIPTOCONS, IDPERDIGCONS,"
                                   " CDTIPOCONS, CDCCUSCLIE, NRPOSINICONS, NRPOSFINCONS, IDIMPSALDOCUPOM,"
                                   " IDUTILMODPROD FROM PARAVEND WHERE CDFILIAL = :P_CDFILIAL"
                                   " ORDER BY CDFILIAL, CDPARAVEND"),
                    {{P_FILIAL, filial}});
    });
}

TServerResult TrdmLogin::getParamGeral()
{
    return Guard([&] {
        // Whole table, no filter.
        return Read(QStringLiteral("SELECT IDUTTABPRECLVDC, DSDIRSALVCAT FROM PARAMGERAL"));
    });
}

TServerResult TrdmLogin::getParamSenha()
{
    return Guard([&] {
        // Whole table, no filter. getControleSenha reads this same table and uses only its first
        // row.
        return Read(QStringLiteral("SELECT NRDIASEXPSEN, NRDIASAVISO, NRALTSENHREP, CDPICTSENHA,"
                                   " NRERROSENHA, QTMINSISINA, IDUTCTRLSEN FROM PARAMSENHA"));
    });
}

TServerResult TrdmLogin::getFundoTela(const QString &filial, const QString &nrConfTela)
{
    return Guard([&] {
        return Read(QStringLiteral("SELECT * FROM CONFTELA WHERE CDFILIAL = :P_CDFILIAL"
                                   " AND NRCONFTELA = :P_NRCONFTELA"),
                    {{P_FILIAL, filial}, {P_CONF, nrConfTela}});
    });
}

TServerResult TrdmLogin::getProdServtCon(const QString &filial, const QString &caixa)
{
    return Guard([&] {
        // The same service rows as getProdServ, but joined to PRODSERVTCON, which adds CDTIPOCONS
        // per product. The sort includes that consumer type.
        return Read(QStringLiteral(
                        "SELECT S.CDFILIAL, S.CDCAIXA, S.CDSERVFILI, S.VRLIMCONSERV, S.HRINISERTUR,"
                        " S.HRFINSERTUR, P.CDTIPOCONS, P.CDPRODUTO, P.QTLIMCONPRSE, P.IDCARGAUTOPS"
                        " FROM SERVTURCAIXA S JOIN PRODSERVTCON P ON P.CDFILIAL = S.CDFILIAL"
                        " AND P.CDCAIXA = S.CDCAIXA AND P.CDSERVFILI = S.CDSERVFILI"
                        " WHERE S.CDFILIAL = :P_CDFILIAL AND S.CDCAIXA = :P_CDCAIXA"
                        " ORDER BY S.CDSERVFILI, P.CDTIPOCONS, P.CDPRODUTO"),
                    {{P_FILIAL, filial}, {P_CAIXA, caixa}});
    });
}

TServerResult TrdmLogin::getProdServ(const QString &filial, const QString &caixa)
{
    return Guard([&] {
        return Read(QStringLiteral(
                        "SELECT S.CDFILIAL, S.CDCAIXA, S.CDSERVFILI, S.VRLIMCONSERV, S.HRINISERTUR,"
                        " S.HRFINSERTUR, P.CDPRODUTO, P.QTLIMCONPROD, P.IDCARGAUTOPR"
                        " FROM SERVTURCAIXA S JOIN PRODTURCAIXA P ON P.CDFILIAL = S.CDFILIAL"
                        " AND P.CDCAIXA = S.CDCAIXA AND P.CDSERVFILI = S.CDSERVFILI"
                        " WHERE S.CDFILIAL = :P_CDFILIAL AND S.CDCAIXA = :P_CDCAIXA"
                        " ORDER BY S.CDSERVFILI, P.CDPRODUTO"),
                    {{P_FILIAL, filial}, {P_CAIXA, caixa}});
    });
}

TServerResult TrdmLogin::getComandaZov(const QString &filial, const QString &loja)
{
    return Guard([&] {
        return Read(QStringLiteral("SELECT CDFILIAL, CDLOJA, DSCOMANDAZOV, DSOBSCOMANDAZOV, IDSITCOMANDAZOV,"
                                   " DTSITCOMANDAZOV, CDOPERADOR FROM COMANDAZOV"
                                   " WHERE CDFILIAL = :P_CDFILIAL AND CDLOJA = :P_CDLOJA"
                                   " ORDER BY DSCOMANDAZOV"),
                    {{P_FILIAL, filial}, {QStringLiteral("P_CDLOJA"), loja}});
    });
}

TrdmLogin::TParamProduto TrdmLogin::LeParamProduto(const QString &filial)
{
    // Collects the inputs of the product filters. modelo is true only when IDUTILMODPROD trims to
    // exactly 'S'. grupo comes through a GRUPPROD subquery, so a code that no longer exists there
    // reads as NULL. With several PARAVEND rows the lowest CDPARAVEND is read; with none, modelo
    // stays false and grupo empty.
    TParamProduto p;
    auto q = Open(QStringLiteral(
                      "SELECT PV.IDUTILMODPROD,"
                      " (SELECT G.CDGRUPPROD FROM GRUPPROD G WHERE G.CDGRUPPROD = PV.CDGRPRODPDV) AS CDGRPRODPDV"
                      " FROM PARAVEND PV WHERE PV.CDFILIAL = :P_CDFILIAL ORDER BY PV.CDPARAVEND"),
                  {{P_FILIAL, filial}});
    if (!q->IsEmpty()) {
        p.modelo = texto(q->FieldByName(QStringLiteral("IDUTILMODPROD"))).trimmed() == QLatin1String("S");
        p.grupo = texto(q->FieldByName(QStringLiteral("CDGRPRODPDV")));
    }
    p.segmento = texto(ReadValue(QStringLiteral("SELECT CDSEGMER FROM FILIAL WHERE CDFILIAL = :P_CDFILIAL"),
                                 {{P_FILIAL, filial}}));
    // Blank codes become empty, so later isEmpty() tests mean "not set".
    if (p.segmento.trimmed().isEmpty())
        p.segmento.clear();
    if (p.grupo.trimmed().isEmpty())
        p.grupo.clear();
    return p;
}

TServerResult TrdmLogin::getConfigProd(const QString &filial, const QString &nrConfTela, const QString &)
{
    return Guard([&] {
        // Builds the product buttons of a screen configuration. Type '1' buttons join PRODUTO;
        // type '9' and 'A' buttons carry NULLs in the product columns. Both kinds are limited to
        // IDTPBUTONAUX '2'.
        const TParamProduto par = LeParamProduto(filial);
        QString filtro;
        // Only one filter applies, the model list taking priority over the segment. The sale group
        // and the active flag of selecaoProdutos are not used here.
        if (par.modelo)
            filtro = QStringLiteral(" AND ") + QLatin1String(kNoModelo);
        else if (!par.segmento.isEmpty())
            filtro = QStringLiteral(" AND ") + QLatin1String(kNoSegmento);
        // Under the model list, '9' and 'A' buttons are also limited to identifiers found in
        // PRODMODFILI. The segment filter does not reach them.
        const QString filtroPagina =
            par.modelo ? QStringLiteral(" AND I.CDIDENTBUTON IN (SELECT M.CDPRODUTO FROM PRODMODFILI M"
                                        " WHERE M.CDFILIAL = :P_CDFILIAL)")
                       : QString();
        // QTDEPG counts the distinct pages among rows sharing this row's auxiliary button and
        // auxiliary page.
        const QString paginas = QStringLiteral(
            "(SELECT COUNT(DISTINCT X.NRPGCONFTELA) FROM ITMENUCONFTE X"
            " WHERE X.CDFILIAL = I.CDFILIAL AND X.NRCONFTELA = I.NRCONFTELA"
            " AND X.NRBUTTONAUX = I.NRBUTTONAUX AND X.NRPGCONFTAUX = I.NRPGCONFTAUX) AS QTDEPG");
        // The second branch's NULL list must match the first branch column for column. ORDER BY 6,
        // 4, 5, 2 sorts by auxiliary page, auxiliary button, page, then button.
        const QString sql =
            QStringLiteral("SELECT I.NRFONTETEXT, I.NRBUTTON, I.DSBUTTON, I.NRBUTTONAUX, I.NRPGCONFTELA,"
                           " I.NRPGCONFTAUX, I.NRCOLORTEXT, I.NRCOLORBACK, I.CDIDENTBUTON, P.CDARVPROD,"
                           " COALESCE(P.NMPRODIMPFIS, P.NMPRODUTO) AS NMPRODUTO, ")
            + paginas
            + QStringLiteral(", I.IDTPBUTTON, P.IDPESAPROD, P.QTTARAPROD, FP.CDFAMILISALD, P.SGUNIDADE,"
                             " P.IDTIPOCOMPPROD, P.CDPRODUTO, P.IDIMPPRODUTO, P.DTINIVGPROMOC,"
                             " P.DTFINVGPROMOC, CAST(:P_CDSEGMER AS VARCHAR(5)) AS CDSEGMER"
                             " FROM ITMENUCONFTE I"
                             " JOIN PRODUTO P ON P.CDPRODUTO = I.CDIDENTBUTON"
                             " LEFT JOIN FAMSALDOPROD FP ON FP.CDFILIAL = :P_CDFILIAL"
                             " AND FP.CDPRODUTO = P.CDPRODUTO"
                             " WHERE I.CDFILIAL = :P_CDFILIAL AND I.NRCONFTELA = :P_NRCONFTELA"
                             " AND I.IDTPBUTTON = '1' AND I.IDTPBUTONAUX = '2'")
            + filtro
            + QStringLiteral(" UNION ALL"
                             " SELECT I.NRFONTETEXT, I.NRBUTTON, I.DSBUTTON, I.NRBUTTONAUX, I.NRPGCONFTELA,"
                             " I.NRPGCONFTAUX, I.NRCOLORTEXT, I.NRCOLORBACK, I.CDIDENTBUTON, NULL, NULL, ")
            + paginas
            + QStringLiteral(", I.IDTPBUTTON, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
                             " CAST(:P_CDSEGMER AS VARCHAR(5))"
                             " FROM ITMENUCONFTE I"
                             " WHERE I.CDFILIAL = :P_CDFILIAL AND I.NRCONFTELA = :P_NRCONFTELA"
                             " AND I.IDTPBUTTON IN ('9', 'A') AND I.IDTPBUTONAUX = '2'")
            + filtroPagina + QStringLiteral(" ORDER BY 6, 4, 5, 2");
        // P_CDSEGMER is bound on every call because both branches select it as a text column. An
        // empty segment binds NULL, which kNoSegmento then never matches.
        return Read(sql, {{P_FILIAL, filial},
                          {P_CONF, nrConfTela},
                          {QStringLiteral("P_CDSEGMER"), par.segmento.isEmpty() ? QVariant() : QVariant(par.segmento)}});
    });
}

TServerResult TrdmLogin::getConfigGrupo(const QString &filial, const QString &nrConfTela, const QString &)
{
    return Guard([&] {
        // Group buttons are types '2', '7' and '8'. QTDEPG counts distinct pages across the whole
        // configuration, all button types included.
        return Read(QStringLiteral(
                        "SELECT I.NRFONTETEXT, I.NRBUTTON, I.DSBUTTON, I.NRCOLORTEXT, I.NRCOLORBACK,"
                        " I.NRPGCONFTELA, I.IDTPBUTTON,"
                        " (SELECT COUNT(DISTINCT X.NRPGCONFTELA) FROM ITMENUCONFTE X"
                        " WHERE X.CDFILIAL = I.CDFILIAL AND X.NRCONFTELA = I.NRCONFTELA) AS QTDEPG"
                        " FROM ITMENUCONFTE I"
                        " WHERE I.CDFILIAL = :P_CDFILIAL AND I.NRCONFTELA = :P_NRCONFTELA"
                        " AND I.IDTPBUTTON IN ('2', '7', '8')"
                        " ORDER BY I.NRPGCONFTELA, I.NRBUTTON"),
                    {{P_FILIAL, filial}, {P_CONF, nrConfTela}});
    });
}

TServerResult TrdmLogin::getRetPagGrupos(const QString &filial, const QString &nrConfTela)
{
    return Guard([&] {
        // One row holding the highest group page. With no group buttons, QTDEPG is NULL.
        return Read(QStringLiteral("SELECT MAX(NRPGCONFTELA) AS QTDEPG FROM ITMENUCONFTE"
                                   " WHERE CDFILIAL = :P_CDFILIAL AND NRCONFTELA = :P_NRCONFTELA"
                                   " AND IDTPBUTTON IN ('2', '7', '8')"),
                    {{P_FILIAL, filial}, {P_CONF, nrConfTela}});
    });
}

TServerResult TrdmLogin::getRetPagProdutos(const QString &filial, const QString &nrConfTela)
{
    return Guard([&] {
        // One row per auxiliary button and auxiliary page, giving the highest page of its product
        // buttons. Buttons whose identifier matches no PRODUTO row are left out, whatever their
        // type.
        return Read(QStringLiteral(
                        "SELECT I.NRBUTTONAUX, I.NRPGCONFTAUX, MAX(I.NRPGCONFTELA) AS QTDEPG"
                        " FROM ITMENUCONFTE I"
                        " WHERE I.CDFILIAL = :P_CDFILIAL AND I.NRCONFTELA = :P_NRCONFTELA"
                        " AND I.IDTPBUTTON IN ('1', '9', 'A') AND I.IDTPBUTONAUX = '2'"
                        " AND EXISTS (SELECT 1 FROM PRODUTO P WHERE P.CDPRODUTO = I.CDIDENTBUTON)"
                        " GROUP BY I.NRBUTTONAUX, I.NRPGCONFTAUX"
                        " ORDER BY I.NRPGCONFTAUX, I.NRBUTTONAUX"),
                    {{P_FILIAL, filial}, {P_CONF, nrConfTela}});
    });
}

namespace {

// The product selection of the catalogue loaders: the WHERE clause and
// whether the case is one of the last product level.
struct TSelecao
{
    // Inserted after WHERE exactly as it is, so it must be a complete condition that needs only
    // the binds the loaders supply.
    QString onde;
    // True when the rows come from the kUltimoNivel condition. getProdutos then sorts by tree
    // position first.
    bool ultimoNivel = false;
};

// Chooses one filter by priority. First the model list plus the last level. Then group and segment
// together, then group alone, then segment alone, each of these three requiring an active product.
// With nothing set, every last-level product. Example: modelo false, grupo "12", segmento empty
// gives kNoGrupo AND kAtivo, with ultimoNivel false.
TSelecao selecaoProdutos(bool modelo, const QString &grupo, const QString &segmento)
{
    const QString ultimo = QLatin1String(kUltimoNivel);
    const QString ativo = QLatin1String(kAtivo);
    if (modelo)
        return {QLatin1String(kNoModelo) + QStringLiteral(" AND ") + ultimo, true};
    if (!grupo.isEmpty() && !segmento.isEmpty())
        return {QLatin1String(kNoGrupo) + QStringLiteral(" AND ") + QLatin1String(kNoSegmento)
                    + QStringLiteral(" AND ") + ativo,
                false};
    if (!grupo.isEmpty())
        return {QLatin1String(kNoGrupo) + QStringLiteral(" AND ") + ativo, false};
    if (!segmento.isEmpty())
        return {QLatin1String(kNoSegmento) + QStringLiteral(" AND ") + ativo, false};
    return {ultimo, true};
}

}  // namespace

TServerResult TrdmLogin::getProdutos(const QString &filial, const QString &)
{
    return Guard([&] {
        const TParamProduto par = LeParamProduto(filial);
        const TSelecao sel = selecaoProdutos(par.modelo, par.grupo, par.segmento);
        const QString sql =
            QStringLiteral("SELECT P.CDPRODUTO, COALESCE(P.NMPRODIMPFIS, P.NMPRODUTO) AS NMPRODUTO,"
                           " P.CDARVPROD, P.IDPESAPROD, P.QTTARAPROD, FP.CDFAMILISALD, P.SGUNIDADE,"
                           " P.CDBARPRODUTO, P.CDPRODINTE, P.DTFINVGPROMOC, P.DTINIVGPROMOC,"
                           " P.IDIMPPRODUTO, P.IDTIPOCOMPPROD, P.CDPROTECLADO"
                           " FROM PRODUTO P"
                           " LEFT JOIN FAMSALDOPROD FP ON FP.CDFILIAL = :P_CDFILIAL"
                           " AND FP.CDPRODUTO = P.CDPRODUTO"
                           " WHERE ")
            + sel.onde
            + (sel.ultimoNivel ? QStringLiteral(" ORDER BY P.CDARVPROD, P.CDPRODUTO")
                               : QStringLiteral(" ORDER BY P.CDPRODUTO"));
        // Both the group and the segment are bound even when the chosen clause uses neither. Here
        // an empty value is bound as an empty string, not NULL.
        return Read(sql, {{P_FILIAL, filial},
                          {QStringLiteral("P_CDGRPRODPDV"), par.grupo},
                          {QStringLiteral("P_CDSEGMER"), par.segmento}});
    });
}

TServerResult TrdmLogin::getProdCombinado(const QString &filial)
{
    return Guard([&] {
        // Uses the same selection as getProdutos, but drops products whose IDTIPOPROD is '0' and
        // adds VRQUANT, VRCOMISVENDE and NRSEQPRODCOM as constant columns.
        const TParamProduto par = LeParamProduto(filial);
        const TSelecao sel = selecaoProdutos(par.modelo, par.grupo, par.segmento);
        // A last-level selection gets no ORDER BY here, so its row order is left to the engine.
        const QString sql =
            QStringLiteral("SELECT P.CDPRODUTO, P.CDARVPROD, P.NMPRODUTO, 0.00 AS VRQUANT,"
                           " P.CDBARPRODUTO, P.CDPRODINTE, P.IDTIPOPROD, 0.00 AS VRCOMISVENDE,"
                           " ' ' AS NRSEQPRODCOM, P.IDPESAPROD, FP.CDFAMILISALD, P.SGUNIDADE"
                           " FROM PRODUTO P"
                           " LEFT JOIN FAMSALDOPROD FP ON FP.CDFILIAL = :P_CDFILIAL"
                           " AND FP.CDPRODUTO = P.CDPRODUTO"
                           " WHERE (P.IDTIPOPROD IS NULL OR P.IDTIPOPROD <> '0') AND ")
            + sel.onde + (sel.ultimoNivel ? QString() : QStringLiteral(" ORDER BY P.CDPRODUTO"));
        return Read(sql, {{P_FILIAL, filial},
                          {QStringLiteral("P_CDGRPRODPDV"), par.grupo},
                          {QStringLiteral("P_CDSEGMER"), par.segmento}});
    });
}

TServerResult TrdmLogin::getProdLoja(const QString &filial, const QString &)
{
    return Guard([&] {
        // Always uses the last-level condition and never reads the sale parameters. The store name
        // is optional through the LEFT JOIN.
        return Read(QStringLiteral("SELECT P.CDPRODUTO, P.CDARVPROD, P.NMPRODUTO, L.CDPORIMPPROD,"
                                   " L.DSENDIMPPROD, L.IDIMPCANITEM, L.CDLOJA, J.NMLOJA"
                                   " FROM PRODLOJA L"
                                   " JOIN PRODUTO P ON P.CDPRODUTO = L.CDPRODUTO"
                                   " LEFT JOIN LOJA J ON J.CDFILIAL = L.CDFILIAL AND J.CDLOJA = L.CDLOJA"
                                   " WHERE L.CDFILIAL = :P_CDFILIAL AND ")
                        + QLatin1String(kUltimoNivel) + QStringLiteral(" ORDER BY P.CDPRODUTO, L.CDLOJA"),
                    {{P_FILIAL, filial}});
    });
}

TServerResult TrdmLogin::getAliqSistema(const QString &filial, const QString &)
{
    return Guard([&] {
        // The inner joins drop rates whose product or tax row is missing. A product with several
        // taxes appears once per tax.
        return Read(QStringLiteral("SELECT A.CDPRODUTO, P.NMPRODUTO, A.IDTPIMPOSFIS, A.CDIMPOSTO,"
                                   " A.VRPEALIMPFIS, I.NMIMPOSTO, I.SGIMPOSTO, I.CDINTIMPOSTO"
                                   " FROM ALIQIMPFIS A"
                                   " JOIN PRODUTO P ON P.CDPRODUTO = A.CDPRODUTO"
                                   " JOIN IMPOSTO I ON I.CDIMPOSTO = A.CDIMPOSTO"
                                   " WHERE A.CDFILIAL = :P_CDFILIAL ORDER BY A.CDPRODUTO"),
                    {{P_FILIAL, filial}});
    });
}

TServerResult TrdmLogin::getMenuCombinado(const QString &filial, const QString &nrConfTela)
{
    return Guard([&] {
        // Keeps type 'B' buttons whose number, trimmed of spaces and leading zeros, is a single
        // digit. Example: "03" and " 7" pass, while "0", "10" and "" do not.
        return Read(QStringLiteral("SELECT CDFILIAL, NRCONFTELA, IDTPBUTTON, DSBUTTON, NRBUTTON,"
                                   " NRCOLORTEXT, NRCOLORBACK FROM ITMENUCONFTE"
                                   " WHERE CDFILIAL = :P_CDFILIAL AND NRCONFTELA = :P_NRCONFTELA"
                                   " AND IDTPBUTTON = 'B'"
                                   " AND LTRIM(TRIM(NRBUTTON), '0') IN ('1', '2', '3', '4', '5', '6', '7', '8', '9')"
                                   " ORDER BY NRBUTTON"),
                    {{P_FILIAL, filial}, {P_CONF, nrConfTela}});
    });
}

TServerResult TrdmLogin::getFamiliaSaldo(const QString &filial)
{
    return Guard([&] {
        return Read(QStringLiteral("SELECT FF.CDFILIAL, FF.CDFAMILISALD, FF.NRORDAPRSALD, F.NMFAMILISALD,"
                                   " F.DTULTATUFAMS FROM FAMSALDOFILI FF"
                                   " JOIN FAMILIASALDO F ON F.CDFAMILISALD = FF.CDFAMILISALD"
                                   " WHERE FF.CDFILIAL = :P_CDFILIAL ORDER BY FF.CDFAMILISALD"),
                    {{P_FILIAL, filial}});
    });
}

TServerResult TrdmLogin::getValidaTipoRece(const QString &idTipoRece, const QString &)
{
    return Guard([&] {
        // Matches on IDTIPORECE rather than on the code, so several CDTIPORECE rows can come back.
        // The second argument is not read.
        return Read(QStringLiteral("SELECT CDTIPORECE, NMTIPORECE FROM TIPORECE"
                                   " WHERE IDTIPORECE = :P_IDTIPORECE ORDER BY CDTIPORECE"),
                    {{QStringLiteral("P_IDTIPORECE"), idTipoRece}});
    });
}

TServerResult TrdmLogin::setConsumidor(const QString &filial, const QString &pasta)
{
    // Returns no data. The consumer list is saved to a file under pasta instead.
    return Guard([&] {
        const QString campos = QStringLiteral(
            "SELECT C.CDCLIENTE, C.CDCONSUMIDOR, C.NMCONSUMIDOR, C.VRLIMDEBCONS, C.IDSITCONSUMI,"
            " C.CDTIPOCONS, C.CDCCUSCLIE, C.CDIDCONSUMID, C.VRAVIDEBCONS, C.CDEXCONSUMID,"
            " C.IDVERSALDCON, C.IDCONSUMIDOR, C.CDVENDEDOR, C.VRMAXDEBCONS, C.VRLIMCREDCONS,"
            " C.VRMAXCREDCONS, C.VRAVICREDCONS, T.IDUTSUBTCCLI, T.VRPESUBTCCLI, C.NRRGCONSUMID,"
            " C.NRCPFRESPCON, C.NRTELECONS, C.NRTELE2CONS, C.IDTPVENDACONS, CL.NMFANTCLIE,"
            " F.CDFILIAL, F.NMFILIAL, CL.IDCLIENPRIN, C.IDIMPCPFCUPOM"
            " FROM CONSUMIDOR C"
            " JOIN CLIENFILIAL CF ON CF.CDCLIENTE = C.CDCLIENTE AND CF.CDFILIAL = :P_CDFILIAL"
            " AND CF.IDPERMVENDAZOV = 'S'"
            " JOIN CLIENTE CL ON CL.CDCLIENTE = C.CDCLIENTE"
            " JOIN FILIAL F ON F.CDFILIAL = CF.CDFILIAL"
            " LEFT JOIN TIPOCONSCLI T ON T.CDCLIENTE = C.CDCLIENTE AND T.CDTIPOCONS = C.CDTIPOCONS");
        // State '1' consumers come first. A state '2' consumer is added only when no state '1' row
        // anywhere in CONSUMIDOR shares its CDIDCONSUMID. Only clients with IDPERMVENDAZOV 'S' for
        // the branch count. ORDER BY 28 DESC, 8 sorts by IDCLIENPRIN descending, then by
        // CDIDCONSUMID.
        const QByteArray packet = ReadPacket(
            campos + QStringLiteral(" WHERE C.IDSITCONSUMI = '1' UNION ALL ") + campos
                + QStringLiteral(" WHERE C.IDSITCONSUMI = '2' AND NOT EXISTS (SELECT 1 FROM CONSUMIDOR X"
                                 " WHERE X.CDIDCONSUMID = C.CDIDCONSUMID AND X.IDSITCONSUMI = '1')"
                                 " ORDER BY 28 DESC, 8"),
            {{P_FILIAL, filial}});

        // The folders are created after the query and before SaveToFile. If creation fails, the
        // exception leaves the body and no file is written.
        for (const QString &sub : {QStringLiteral("Dados"), QStringLiteral("Dados\\Cadastros")}) {
            const QString dir = pasta + sub;
            if (!ForceDirectories(dir))
                throw Exception(QStringLiteral("Cannot create ") + dir);
        }
        TClientDataSet cds(QStringLiteral("cdsConsumidor"));
        cds.SetData(packet);
        // The path is joined with backslashes and passed through MapPath before saving.
        cds.SaveToFile(MapPath(pasta + QStringLiteral("Dados\\Cadastros\\Cad_Consumidor")));
    });
}

// ------------------------------------------------------------ passwords

TServerResult TrdmLogin::getControlSenha(const QString &operador)
{
    return Guard([&] {
        // The operator's password history, newest first. getControleSenha relies on this same
        // order to compare only the latest changes.
        return Read(QStringLiteral("SELECT CDOPERADOR, DTALTSENHA, CDSENHALT, IDATUCTRLSENHA"
                                   " FROM CONTROLSENHA WHERE CDOPERADOR = :P_CDOPERADOR"
                                   " ORDER BY DTALTSENHA DESC"),
                    {{P_OPERADOR, operador}});
    });
}

QString TrdmLogin::FlagGrupoPrincipal(const QString &operador)
{
    // Reads the flag of the operator's main-menu group (IDMENUPRINOP 'S'); the ORDER BY makes the
    // lowest group code the first row. The value is upper-cased, so 's' counts as 'S'.
    const QString flag = texto(ReadValue(QStringLiteral("SELECT G.IDUTCTRSENOP FROM OPERGRUPOP OG"
                                                        " JOIN GRUPOPER G ON G.CDGRUPOPER = OG.CDGRUPOPER"
                                                        " WHERE OG.CDOPERADOR = :P_CDOPERADOR"
                                                        " AND OG.IDMENUPRINOP = 'S'"
                                                        " ORDER BY OG.CDGRUPOPER"),
                                             {{P_OPERADOR, operador}}))
                             .trimmed()
                             .toUpper();
    // No main group, or a blank flag, reads as 'N', which turns password control off in
    // getControleSenha.
    return flag.isEmpty() ? QStringLiteral("N") : flag;
}

TServerResult TrdmLogin::getControleSenhaGrupoPrincipal(const QString &operador)
{
    return Guard([&] { return TServerResult::Value(FlagGrupoPrincipal(operador)); });
}

TServerResult TrdmLogin::getControleSenha(const QString &operador, const QString &novaSenha)
{
    return Guard([&] {
        // The reply is a five-item array: the verdict, the required letters, the required digits,
        // the minimum length, and the checked history window when a repeat is found.
        QString veredito = QStringLiteral("OK");
        int letras = 0, digitos = 0, tamanho = 0, repeticoes = 0;
        // Captures by reference, so each return reports the values as they stand at that point.
        // Example: a picture failure returns the picture's three counts with repeticoes still 0.
        auto resultado = [&] {
            return TServerResult::Array({TServerResult::Value(veredito), TServerResult::Value(letras),
                                         TServerResult::Value(digitos), TServerResult::Value(tamanho),
                                         TServerResult::Value(repeticoes)});
        };

        auto pol = Open(QStringLiteral("SELECT IDUTCTRLSEN, CDPICTSENHA, NRALTSENHREP FROM PARAMSENHA"));
        const QString controle = pol->IsEmpty() ? QString() : texto(pol->FieldByName(QStringLiteral("IDUTCTRLSEN")));
        // With no PARAMSENHA row, IDUTCTRLSEN not 'S', or the main group flag not 'S', the verdict
        // is "OK" and all counts stay 0.
        if (controle.trimmed() != QLatin1String("S") || FlagGrupoPrincipal(operador) != QLatin1String("S"))
            return resultado();

        const QString picture = texto(pol->FieldByName(QStringLiteral("CDPICTSENHA")));
        // A blank picture skips the format checks and goes straight to the history check, with the
        // counts left at 0.
        if (!picture.trimmed().isEmpty()) {
            const Srv_Zov00001::TPictSenha pict = Srv_Zov00001::LePictSenha(picture);
            letras = pict.letras;
            digitos = pict.digitos;
            tamanho = pict.tamanho;
            veredito = Srv_Zov00001::VerificaPictSenha(pict, novaSenha);
            if (veredito != QLatin1String("OK"))
                return resultado();
        }

        // How many of the latest history rows to compare. Zero, negative or NULL skips the history
        // check and keeps the current verdict.
        const int ultimas = pol->FieldByName(QStringLiteral("NRALTSENHREP")).toInt();
        if (ultimas <= 0)
            return resultado();
        auto hist = Open(QStringLiteral("SELECT CDSENHALT FROM CONTROLSENHA WHERE CDOPERADOR = :P_CDOPERADOR"
                                        " ORDER BY DTALTSENHA DESC"),
                         {{P_OPERADOR, operador}});
        int lidas = 0;
        // lidas stops the scan after the newest ultimas rows. Example: with ultimas 3 and five
        // history rows, only the three most recent are compared.
        for (hist->First(); !hist->Eof() && lidas < ultimas; hist->Next(), ++lidas) {
            // Stored forms are one-way hashes: only SenhaOK can tell a match.
            if (SenhaOK(novaSenha, texto(hist->FieldByName(QStringLiteral("CDSENHALT"))))) {
                veredito = QStringLiteral("ERRO_REPETE");
                // Reports the configured window, not the position of the matching row.
                repeticoes = ultimas;
                return resultado();
            }
        }
        return resultado();
    });
}

TServerResult TrdmLogin::setSenhaOperador(const QString &operador, const QString &novaSenha,
                                          const QString &senhaAnterior, const QDateTime &dtHistorico,
                                          const QDateTime &dtOperador)
{
    // Both writes share one GuardTrans body. The operator row gets novaSenha, status 'A' and the
    // date dtOperador; the history gets senhaAnterior dated dtHistorico. Values are stored as
    // passed, with no hashing here.
    return GuardTrans([&] {
        Exec(QStringLiteral("UPDATE OPERADOR SET CDSENHOPER = :P_SENHA, IDATUOPERADOR = 'A',"
                            " IDSTATUSENHA = 'A', DTULTATUSENH = :P_DATA"
                            " WHERE CDOPERADOR = :P_CDOPERADOR"),
             {{QStringLiteral("P_SENHA"), novaSenha},
              {QStringLiteral("P_DATA"), dtOperador},
              {P_OPERADOR, operador}});
        Exec(QStringLiteral("INSERT INTO CONTROLSENHA (CDOPERADOR, DTALTSENHA, CDSENHALT, IDATUCTRLSENHA)"
                            " VALUES (:P_CDOPERADOR, :P_DATA, :P_SENHA, 'I')"),
             {{P_OPERADOR, operador},
              {QStringLiteral("P_DATA"), dtHistorico},
              {QStringLiteral("P_SENHA"), senhaAnterior}});
    });
}

TServerResult TrdmLogin::setBloqueiaSenha(const QString &operador)
{
    return GuardTrans([&] {
        // Marks the password 'I'. IDATUOPERADOR is set to 'A', as setSenhaOperador does.
        Exec(QStringLiteral("UPDATE OPERADOR SET IDSTATUSENHA = 'I', IDATUOPERADOR = 'A'"
                            " WHERE CDOPERADOR = :P_CDOPERADOR"),
             {{P_OPERADOR, operador}});
    });
}

TServerResult TrdmLogin::setAlteraAcesso(const QString &operador, const QDateTime &momento)
{
    return GuardTrans([&] {
        Exec(QStringLiteral("UPDATE OPERADOR SET DTULTACESOPER = :P_DATA WHERE CDOPERADOR = :P_CDOPERADOR"),
             {{QStringLiteral("P_DATA"), momento}, {P_OPERADOR, operador}});
    });
}

TServerResult TrdmLogin::setLogAcesso(const QString &operador)
{
    return Guard([&] {
        // Stamps the server's current time rather than a caller value. It runs under Guard, not
        // GuardTrans, unlike the password writers.
        Exec(QStringLiteral("INSERT INTO LOGACESSO (CDOPERADOR, DTHRACESSO, DSSISTEMA)"
                            " VALUES (:P_CDOPERADOR, :P_DATA, 'QDV')"),
             {{P_OPERADOR, operador}, {QStringLiteral("P_DATA"), QDateTime::currentDateTime()}});
    });
}

// ------------------------------------------------------------ pure rules

namespace Srv_Zov00001 {

// Merges rights strings position by position. 'S' in any group wins, then 'C' in any group,
// otherwise 'N', so any other character counts as 'N'. Shorter strings stop contributing. Example:
// "SNC" and "NC" give "SCC". An empty list gives an empty string.
QString MesclaDireitos(const QStringList &direitos)
{
    int tamanho = 0;
    for (const QString &d : direitos)
        tamanho = std::max(tamanho, int(d.size()));
    QString out;
    out.reserve(tamanho);
    for (int n = 0; n < tamanho; ++n) {
        bool s = false, c = false;
        for (const QString &d : direitos) {
            if (n >= d.size())
                continue;
            s = s || d.at(n) == QLatin1Char('S');
            c = c || d.at(n) == QLatin1Char('C');
        }
        out += s ? QLatin1Char('S') : c ? QLatin1Char('C') : QLatin1Char('N');
    }
    return out;
}

namespace {

// The digits between the "[" of a demand and the next "]" (or the end).
int numeroDaExigencia(const QString &picture, const QString &marca)
{
    // Only the first occurrence of the marker counts. Without a closing ']' the scan runs to the
    // end of the picture.
    const int ini = picture.indexOf(marca);
    if (ini < 0)
        return 0;
    int fim = picture.indexOf(QLatin1Char(']'), ini);
    if (fim < 0)
        fim = picture.size();
    QString digitos;
    // Non-digit characters are skipped rather than ending the number. Example: "[M2]" gives 2 and
    // "[N1x2]" gives 12.
    for (int i = ini + 1; i < fim; ++i)
        if (picture.at(i) >= QLatin1Char('0') && picture.at(i) <= QLatin1Char('9'))
            digitos += picture.at(i);
    bool ok = false;
    // At most nine digits are kept, so toInt cannot overflow. A marker with no digits gives 0.
    const int n = digitos.left(9).toInt(&ok);
    return ok ? n : 0;
}

}  // namespace

TPictSenha LePictSenha(const QString &picture)
{
    const QString p = picture.trimmed();
    TPictSenha out;
    const int colchete = p.indexOf(QLatin1Char('['));
    // The part before the first '[' is the length template, so its character count is the minimum
    // length. Example: "XXXXXX[M2][N1]" gives tamanho 6, letras 2, digitos 1. A picture with no
    // '[' counts all of its trimmed characters.
    out.tamanho = colchete < 0 ? int(p.size()) : colchete;
    out.letras = numeroDaExigencia(p, QStringLiteral("[M"));
    out.digitos = numeroDaExigencia(p, QStringLiteral("[N"));
    return out;
}

QString VerificaPictSenha(const TPictSenha &pict, const QString &senha)
{
    // Length is measured on the trimmed password, but letters and digits are counted on the
    // untrimmed one.
    if (senha.trimmed().size() < pict.tamanho)
        return QStringLiteral("ERRO_TAMANHO");
    int letras = 0, digitos = 0;
    for (const QChar ch : senha) {
        // Only ASCII upper-case letters count, so lower-case letters meet neither demand. Example
        // with tamanho 6, letras 2, digitos 1: "AB1234" is OK, "ab1234" is ERRO, and "AB12" is
        // ERRO_TAMANHO.
        if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
            ++letras;
        else if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            ++digitos;
    }
    if ((pict.letras > 0 && letras < pict.letras) || (pict.digitos > 0 && digitos < pict.digitos))
        return QStringLiteral("ERRO");
    return QStringLiteral("OK");
}

// ------------------------------------------------------------ exported functions

TServerResult getValOperador(const QString &operador, const QString &filial)
{ return CallServer(&TrdmLogin::getValOperador, operador, filial); }
// Each wrapper passes its arguments unchanged, and in the method's order, to the TrdmLogin method
// of the same name through CallServer. Arguments named ignorado are forwarded only to keep the
// signatures alike; the methods do not read them.
TServerResult getValGrupoOperador(const QString &operador)
{ return CallServer(&TrdmLogin::getValGrupoOperador, operador); }
TServerResult getControleAcess(const QString &operador)
{ return CallServer(&TrdmLogin::getControleAcess, operador); }
TServerResult getOperador() { return CallServer(&TrdmLogin::getOperador); }
TServerResult getFiliOper(const QString &filial) { return CallServer(&TrdmLogin::getFiliOper, filial); }
TServerResult getGarcom(const QString &garcom) { return CallServer(&TrdmLogin::getGarcom, garcom); }
TServerResult getValFilial(const QString &filial, const QString &ignorado)
{ return CallServer(&TrdmLogin::getValFilial, filial, ignorado); }
TServerResult getEndFilial(const QString &filial) { return CallServer(&TrdmLogin::getEndFilial, filial); }
TServerResult getvalLoja(const QString &loja, const QString &filial, const QString &ignorado)
{ return CallServer(&TrdmLogin::getvalLoja, loja, filial, ignorado); }
TServerResult getValCaixa(const QString &filial, const QString &loja, const QString &caixa)
{ return CallServer(&TrdmLogin::getValCaixa, filial, loja, caixa); }

TServerResult setAbreCaixa(const QString &filial, const QString &caixa, const QString &abertura,
                           const QString &operador, const QString &coo, const QString &gnf,
                           const QString &serie, double valor, const QString &tipoRece,
                           const QString &nrEcf, const QString &tag)
{
    // The eleven arguments must stay in the same order as in TrdmLogin::setAbreCaixa, since they
    // are forwarded by position.
    return CallServer(&TrdmLogin::setAbreCaixa, filial, caixa, abertura, operador, coo, gnf, serie,
                      valor, tipoRece, nrEcf, tag);
}
TServerResult setGravaTurCaixa(const QString &filial, const QString &caixa, const QString &abertura,
                               const QString &operador)
{ return CallServer(&TrdmLogin::setGravaTurCaixa, filial, caixa, abertura, operador); }
TServerResult getValidaAbertura(const QString &filial, const QString &caixa)
{ return CallServer(&TrdmLogin::getValidaAbertura, filial, caixa); }
TServerResult getValAbertura(const QString &filial, const QString &caixa, const QString &ignorado)
{ return CallServer(&TrdmLogin::getValAbertura, filial, caixa, ignorado); }
TServerResult getCxString(const QString &filial, const QString &caixa, const QString &ignorado)
{ return CallServer(&TrdmLogin::getCxString, filial, caixa, ignorado); }
TServerResult getPrxMovCaixa(const QString &filial, const QString &caixa, const QString &abertura,
                             const QString &tag)
{ return CallServer(&TrdmLogin::getPrxMovCaixa, filial, caixa, abertura, tag); }
TServerResult getDatRedzNCad(const QString &filial, const QString &caixa)
{ return CallServer(&TrdmLogin::getDatRedzNCad, filial, caixa); }
TServerResult getDadosUltRedZ(const QString &filial, const QString &caixa)
{ return CallServer(&TrdmLogin::getDadosUltRedZ, filial, caixa); }

TServerResult getParLocal(const QString &filial, const QString &caixa, const QString &ignorado)
{ return CallServer(&TrdmLogin::getParLocal, filial, caixa, ignorado); }
TServerResult getConfTipoRece(const QString &filial, const QString &nrConfTela, const QString &ignorado)
{ return CallServer(&TrdmLogin::getConfTipoRece, filial, nrConfTela, ignorado); }
TServerResult getEmpresa(const QString &filial) { return CallServer(&TrdmLogin::getEmpresa, filial); }
TServerResult getCliente(const QString &filial) { return CallServer(&TrdmLogin::getCliente, filial); }
TServerResult getParaVend(const QString &filial) { return CallServer(&TrdmLogin::getParaVend, filial); }
TServerResult getParamGeral() { return CallServer(&TrdmLogin::getParamGeral); }
TServerResult getParamSenha() { return CallServer(&TrdmLogin::getParamSenha); }
TServerResult getFundoTela(const QString &filial, const QString &nrConfTela)
{ return CallServer(&TrdmLogin::getFundoTela, filial, nrConfTela); }
TServerResult getProdServtCon(const QString &filial, const QString &caixa)
{ return CallServer(&TrdmLogin::getProdServtCon, filial, caixa); }
TServerResult getProdServ(const QString &filial, const QString &caixa)
{ return CallServer(&TrdmLogin::getProdServ, filial, caixa); }
TServerResult getComandaZov(const QString &filial, const QString &loja)
{ return CallServer(&TrdmLogin::getComandaZov, filial, loja); }
TServerResult getConfigProd(const QString &filial, const QString &nrConfTela, const QString &ignorado)
{ return CallServer(&TrdmLogin::getConfigProd, filial, nrConfTela, ignorado); }
TServerResult getConfigGrupo(const QString &filial, const QString &nrConfTela, const QString &ignorado)
{ return CallServer(&TrdmLogin::getConfigGrupo, filial, nrConfTela, ignorado); }
TServerResult getRetPagGrupos(const QString &filial, const QString &nrConfTela)
{ return CallServer(&TrdmLogin::getRetPagGrupos, filial, nrConfTela); }
TServerResult getRetPagProdutos(const QString &filial, const QString &nrConfTela)
{ return CallServer(&TrdmLogin::getRetPagProdutos, filial, nrConfTela); }
TServerResult getProdutos(const QString &filial, const QString &ignorado)
{ return CallServer(&TrdmLogin::getProdutos, filial, ignorado); }
TServerResult getProdLoja(const QString &filial, const QString &ignorado)
{ return CallServer(&TrdmLogin::getProdLoja, filial, ignorado); }
TServerResult getAliqSistema(const QString &filial, const QString &ignorado)
{ return CallServer(&TrdmLogin::getAliqSistema, filial, ignorado); }
TServerResult getProdCombinado(const QString &filial)
{ return CallServer(&TrdmLogin::getProdCombinado, filial); }
TServerResult getMenuCombinado(const QString &filial, const QString &nrConfTela)
{ return CallServer(&TrdmLogin::getMenuCombinado, filial, nrConfTela); }
TServerResult getFamiliaSaldo(const QString &filial)
{ return CallServer(&TrdmLogin::getFamiliaSaldo, filial); }
TServerResult getValidaTipoRece(const QString &idTipoRece, const QString &ignorado)
{ return CallServer(&TrdmLogin::getValidaTipoRece, idTipoRece, ignorado); }
TServerResult setConsumidor(const QString &filial, const QString &pasta)
{ return CallServer(&TrdmLogin::setConsumidor, filial, pasta); }

TServerResult getControlSenha(const QString &operador)
{ return CallServer(&TrdmLogin::getControlSenha, operador); }
TServerResult getControleSenhaGrupoPrincipal(const QString &operador)
{ return CallServer(&TrdmLogin::getControleSenhaGrupoPrincipal, operador); }
TServerResult getControleSenha(const QString &operador, const QString &novaSenha)
{ return CallServer(&TrdmLogin::getControleSenha, operador, novaSenha); }
TServerResult setSenhaOperador(const QString &operador, const QString &novaSenha,
                               const QString &senhaAnterior, const QDateTime &dtHistorico,
                               const QDateTime &dtOperador)
{
    // dtHistorico dates the history row and dtOperador dates the operator row, matching their
    // order in the method.
    return CallServer(&TrdmLogin::setSenhaOperador, operador, novaSenha, senhaAnterior, dtHistorico,
                      dtOperador);
}
TServerResult setBloqueiaSenha(const QString &operador)
{ return CallServer(&TrdmLogin::setBloqueiaSenha, operador); }
TServerResult setAlteraAcesso(const QString &operador, const QDateTime &momento)
{ return CallServer(&TrdmLogin::setAlteraAcesso, operador, momento); }
TServerResult setLogAcesso(const QString &operador)
{ return CallServer(&TrdmLogin::setLogAcesso, operador); }

}  // namespace Srv_Zov00001
