// Base of every server data module and the call pattern of their exported
// functions. A module owns a connection component ("adc" + role) with its own
// connection object; an exported function makes a fresh instance, lends it the
// live connection of rdmPrincipal, calls the method and, whatever happens, puts
// the module's own connection object back and frees the instance:
//
//   TServerResult getFoo(const QString &a) { return CallServer(&TrdmFoo::getFoo, a); }
//
// Because every module works on the one live connection, a transaction begun
// by any of them spans the statements of all of them.
#pragma once

#include "platform/Database.h"
#include "platform/ServerResult.h"

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

// The connection object of rdmPrincipal.adcPrincipal; throws EADOError when
// there is no rdmPrincipal.
TDbConnectionPtr LiveConnection();

// Installs the before-connect rule (connection string from GetStringConexZov
// with the host's tag) and the after-connect rule (SetADODBSession).
void InitModuleConnection(TADOConnection &connection);

class TServerModule
{
public:
    explicit TServerModule(const QString &role);
    virtual ~TServerModule();
    TServerModule(const TServerModule &) = delete;
    TServerModule &operator=(const TServerModule &) = delete;

    TADOConnection &Connection() { return m_adc; }

    // Begins only when none is active; commit and rollback act only when one is.
    void StartTrans();
    void CommitTrans();
    void RollbackTrans();

    // The method pattern: runs body and turns any error into the error result
    // made by ADOExceptionMessage. body returns TServerResult, or nothing for
    // an empty (successful) result.
    template <class F>
    TServerResult Guard(F &&body);
    // The same around a grouped write: StartTrans, body, CommitTrans; on an
    // error RollbackTrans, then the error result.
    template <class F>
    TServerResult GuardTrans(F &&body);
    TServerResult ErrorResult(const std::exception &error);
    TServerResult ErrorResult();  // for an unknown error

    // Statement helpers on the module's connection (they throw; use inside Guard).
    std::unique_ptr<TADOQuery> Open(const TSqlText &sql, const TParams &params = {});
    QByteArray ReadPacket(const TSqlText &sql, const TParams &params = {});
    TServerResult Read(const TSqlText &sql, const TParams &params = {})
    {
        return TServerResult::Packet(ReadPacket(sql, params));
    }
    QVariant ReadValue(const TSqlText &sql, const TParams &params = {});  // null when no row
    int Exec(const TSqlText &sql, const TParams &params = {});
    void ExecProc(const QString &name, TParameters &params);

private:
    TADOConnection m_adc;
};

template <class F>
TServerResult TServerModule::Guard(F &&body)
{
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
            body();
            return TServerResult::Ok();
        } else {
            return TServerResult(body());
        }
    } catch (const std::exception &e) {
        return ErrorResult(e);
    } catch (...) {
        return ErrorResult();
    }
}

template <class F>
TServerResult TServerModule::GuardTrans(F &&body)
{
    try {
        StartTrans();
        TServerResult result;
        if constexpr (std::is_void_v<std::invoke_result_t<F>>)
            body();
        else
            result = TServerResult(body());
        CommitTrans();
        return result;
    } catch (const std::exception &e) {
        try { RollbackTrans(); } catch (...) {}
        return ErrorResult(e);
    } catch (...) {
        try { RollbackTrans(); } catch (...) {}
        return ErrorResult();
    }
}

// The exported-function pattern. TModule must be default-constructible and
// derive from TServerModule. An error the method lets out reaches the caller
// after the clean-up.
template <class TModule, class R, class... MArgs, class... Args>
R CallServer(R (TModule::*method)(MArgs...), Args &&...args)
{
    static_assert(std::is_base_of_v<TServerModule, TModule>);
    std::unique_ptr<TModule> instance(new TModule());
    TADOConnection &adc = instance->Connection();
    struct Restore
    {
        TADOConnection &adc;
        TDbConnectionPtr kept;
        ~Restore() { adc.SetConnectionObject(kept); }
    } restore{adc, adc.ConnectionObject()};  // destroyed before the instance
    adc.SetConnectionObject(LiveConnection());
    return (instance.get()->*method)(std::forward<Args>(args)...);
}
