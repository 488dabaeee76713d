/*
 * Base of server modules: owns a named connection component that, at connect time, takes the
 * host's connection string and afterwards sets the session. Transactions and statement helpers all
 * go through that component, so they act on whichever connection object it holds at the time.
 */
#include "platform/ServerModule.h"

#include "runtime/Geralzov.h"
#include "runtime/Zov_quorvia.h"

void InitModuleConnection(TADOConnection &connection)
{
    // The string is built at each connect from the host's tag, not at construction.
    connection.BeforeConnect = [](TADOConnection &c) { c.ConnectionString = GetStringConexZov(HostConnectionTag()); };
    connection.AfterConnect = [](TADOConnection &c) { SetADODBSession(c); };
}

TServerModule::TServerModule(const QString &role) : m_adc(QStringLiteral("adc") + role)
{
    InitModuleConnection(m_adc);
}

TServerModule::~TServerModule() = default;

void TServerModule::StartTrans()
{
    // A second StartTrans joins the open transaction, and the first CommitTrans after it ends the
    // whole transaction.
    if (!m_adc.InTransaction())
        m_adc.BeginTrans();
}

void TServerModule::CommitTrans()
{
    if (m_adc.InTransaction())
        m_adc.CommitTrans();
}

void TServerModule::RollbackTrans()
{
    if (m_adc.InTransaction())
        m_adc.RollbackTrans();
}

TServerResult TServerModule::ErrorResult(const std::exception &error)
{
    return TServerResult::Error(ADOExceptionMessage(error, &m_adc));
}

TServerResult TServerModule::ErrorResult()
{
    return TServerResult::Error(QStringLiteral("Erro desconhecido no servidor"));
}

std::unique_ptr<TADOQuery> TServerModule::Open(const TSqlText &sql, const TParams &params)
{
    auto q = std::make_unique<TADOQuery>(&m_adc, sql);
    q->Parameters().Assign(params);
    q->Open();
    return q;
}

QByteArray TServerModule::ReadPacket(const TSqlText &sql, const TParams &params)
{
    return Open(sql, params)->Packet();
}

QVariant TServerModule::ReadValue(const TSqlText &sql, const TParams &params)
{
    auto q = Open(sql, params);
    // With no row or no field the result is a null QVariant instead of a read.
    return (q->Eof() || q->FieldCount() == 0) ? QVariant() : q->Value(0, 0);
}

int TServerModule::Exec(const TSqlText &sql, const TParams &params)
{
    return m_adc.Execute(sql, params);
}

void TServerModule::ExecProc(const QString &name, TParameters &params)
{
    TADOStoredProc proc(&m_adc, name);
    proc.Parameters() = params;
    proc.ExecProc();
    // Copies the parameters back so output values reach the caller.
    params = proc.Parameters();
}
