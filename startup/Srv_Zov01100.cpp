/*
 * Serves the supervisor check of the till from the database. getValSupervisor builds a client data
 * set with one row per authorised group of each matching operator and marks whether that operator
 * is linked to the branch. getOperSenha reads one operator's code, name and stored password. Both
 * members do their work inside Guard and return a data packet. The functions of namespace
 * Srv_Zov01100 only hand the member and its arguments to CallServer.
 */
#include "startup/Srv_Zov01100.h"

#include "platform/ClientDataSet.h"

namespace {

// Every text copied into the data set goes through here, so null columns are written as empty
// strings.
QString texto(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

}  // namespace

// The module registers under the name "VerifSenha"; adcVerifSenha is a reference bound to the
// module's own connection object, not a copy of it.
TrdmVerificaSenha::TrdmVerificaSenha() : TServerModule(QStringLiteral("VerifSenha")), adcVerifSenha(Connection())
{
}

TServerResult TrdmVerificaSenha::getValSupervisor(const QString &operador, const QString &filial)
{
    return Guard([&] {
        TClientDataSet cds(QStringLiteral("cdsValSupervisor"));
        TFieldDefs &d = cds.FieldDefs();
        // The layout must be complete before CreateDataSet, and each field later filled with
        // SetAsString has to appear here under the same name.
        d.Add(QStringLiteral("CDOPERADOR"), ftString, 20);
        d.Add(QStringLiteral("NMOPERADOR"), ftString, 40);
        d.Add(QStringLiteral("CDSENHOPER"), ftString, 200);  // the stored hash
        d.Add(QStringLiteral("HABILITADO"), ftString, 1);
        d.Add(QStringLiteral("IDOPERATIVO"), ftString, 1);
        d.Add(QStringLiteral("DSSENHACAIXA"), ftString, 100);
        d.Add(QStringLiteral("IDSTATUSENHA"), ftString, 1);
        d.Add(QStringLiteral("DTULTATUSENH"), ftString, 30);
        cds.CreateDataSet();

        // An empty operator code sets P_TODOS to "T", which makes the OR in the query true for
        // every operator; any other code leaves P_TODOS empty, so the equality on CDOPERADOR
        // decides.
        const QString todos = operador.isEmpty() ? QStringLiteral("T") : QString();
        // DISTINCT includes CDGRUPOPER, so an operator in two "SZOV" groups yields two rows, each
        // carrying that group's DSSENHACAIXA; the ordering keeps an operator's rows together.
        auto q = Open(QStringLiteral(
                          "SELECT DISTINCT OG.CDGRUPOPER, GR.DSSENHACAIXA, OG.CDOPERADOR, OP.NMOPERADOR,"
                          " OP.CDSENHOPER, OP.IDOPERATIVO, OP.DTULTATUSENH, OP.IDSTATUSENHA, OP.DTULTACESOPER"
                          " FROM OPERADOR OP, OPERGRUPOP OG, AUTGRUPOP AP, GRUPOPER GR"
                          " WHERE OG.CDOPERADOR = OP.CDOPERADOR"
                          " AND (OP.CDOPERADOR = :P_CDOPERADOR OR :P_TODOS = 'T')"
                          " AND AP.IDAUTGRUPOP = 'SZOV'"
                          " AND AP.CDGRUPOPER = OG.CDGRUPOPER AND GR.CDGRUPOPER = OG.CDGRUPOPER"
                          " ORDER BY OG.CDOPERADOR, OG.CDGRUPOPER"),
                      {{QStringLiteral("P_CDOPERADOR"), operador}, {QStringLiteral("P_TODOS"), todos}});
        for (q->First(); !q->Eof(); q->Next()) {
            const QString codigo = texto(q->FieldByName(QStringLiteral("CDOPERADOR")));
            // The branch link is counted once per query row, so an operator with several
            // authorised groups is counted once for each; any count above zero marks that row
            // HABILITADO "S".
            const int vinculos = ReadValue(QStringLiteral("SELECT COUNT(*) FROM FILIOPER"
                                                          " WHERE CDOPERADOR = :P_CDOPERADOR"
                                                          " AND CDFILIAL = :P_CDFILIAL"),
                                           {{QStringLiteral("P_CDOPERADOR"), codigo},
                                            {QStringLiteral("P_CDFILIAL"), filial}})
                                     .toInt();
            QString operativo = texto(q->FieldByName(QStringLiteral("IDOPERATIVO")));
            // The test trims first, so a status made only of spaces is replaced as well.
            if (operativo.trimmed().isEmpty())
                operativo = QStringLiteral("A");  // an empty status counts as active
            const QVariant alterada = q->FieldByName(QStringLiteral("DTULTATUSENH"));
            cds.Append();
            cds.FieldByName(QStringLiteral("CDOPERADOR")).SetAsString(codigo);
            cds.FieldByName(QStringLiteral("NMOPERADOR")).SetAsString(texto(q->FieldByName(QStringLiteral("NMOPERADOR"))));
            cds.FieldByName(QStringLiteral("CDSENHOPER")).SetAsString(texto(q->FieldByName(QStringLiteral("CDSENHOPER"))));
            cds.FieldByName(QStringLiteral("DSSENHACAIXA"))
                .SetAsString(texto(q->FieldByName(QStringLiteral("DSSENHACAIXA"))));
            cds.FieldByName(QStringLiteral("IDOPERATIVO")).SetAsString(operativo);
            cds.FieldByName(QStringLiteral("IDSTATUSENHA"))
                .SetAsString(texto(q->FieldByName(QStringLiteral("IDSTATUSENHA"))));
            // The last password change is copied as text, whatever its column type, into a
            // 30-character field.
            cds.FieldByName(QStringLiteral("DTULTATUSENH")).SetAsString(texto(alterada));
            cds.FieldByName(QStringLiteral("HABILITADO")).SetAsString(vinculos > 0 ? QStringLiteral("S") : QStringLiteral("N"));
            cds.Post();
        }
        return TServerResult::Packet(cds.Data());
    });
}

TServerResult TrdmVerificaSenha::getOperSenha(const QString &operador)
{
    return Guard([&] {
        // Selects only code, name and stored password of the given operator; unlike
        // getValSupervisor it checks neither group authorisation nor the branch.
        return Read(QStringLiteral("SELECT CDOPERADOR, NMOPERADOR, CDSENHOPER FROM OPERADOR"
                                   " WHERE CDOPERADOR = :P_CDOPERADOR"),
                    {{QStringLiteral("P_CDOPERADOR"), operador}});
    });
}

namespace Srv_Zov01100 {

// Each entry point passes the member pointer and its arguments to CallServer unchanged.
TServerResult getValSupervisor(const QString &operador, const QString &filial)
{
    return CallServer(&TrdmVerificaSenha::getValSupervisor, operador, filial);
}

TServerResult getOperSenha(const QString &operador)
{
    return CallServer(&TrdmVerificaSenha::getOperSenha, operador);
}

}  // namespace Srv_Zov01100
