/*
 * Stubs out the ItauTec entry points. Each one logs an error line naming itself through the local
 * helper and returns false, a null QString, or nothing. After the functions come four globals with
 * external linkage, which start as a null QDate, false and two null pointers.
 */
#include "fiscal/drivers/itautec/Gpe00900.h"

#include "fiscal/Gpe00000.h"

namespace {

// This copy of the helper is private to this file. It returns 0 only so that it can sit in the
// comma expressions below.
int NaoPronto(const char *operacao)
{
    ImpFisDebug(QStringLiteral("ERRO!!! %1: impressora fiscal sem driver").arg(QLatin1String(operacao)));
    return 0;
}

} // namespace

bool StartImpFis_ItauTec(const QString &)
{
    return NaoPronto("StartImpFis_ItauTec"), false;
}

void CarregaRec_ItauTec(TClientDataSet *)
{
    NaoPronto("CarregaRec_ItauTec");
}

bool IniciaImp_ItauTec()
{
    return NaoPronto("IniciaImp_ItauTec"), false;
}

void CarregaTot_ItauTec()
{
    NaoPronto("CarregaTot_ItauTec");
}

void CarregaAliq_ItauTec()
{
    NaoPronto("CarregaAliq_ItauTec");
}

bool Reducao_Z_ItauTec(const QString &)
{
    return NaoPronto("Reducao_Z_ItauTec"), false;
}

bool Leitura_X_ItauTec(const QString &)
{
    return NaoPronto("Leitura_X_ItauTec"), false;
}

bool AbreCupom_ItauTec()
{
    return NaoPronto("AbreCupom_ItauTec"), false;
}

// The function returns text, so its failure value is a null QString rather than false.
QString Numero_Cupom_ItauTec()
{
    return NaoPronto("Numero_Cupom_ItauTec"), QString();
}

// The QString & is left as passed, and the two dataset pointers are never dereferenced.
bool FechaCupom_ItauTec(bool, bool, double, double, double, const QString &, bool, const QString &, TClientDataSet *, TClientDataSet *, QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("FechaCupom_ItauTec"), false;
}

bool Sangria_ItauTec(double, TClientDataSet *)
{
    return NaoPronto("Sangria_ItauTec"), false;
}

bool Suprimento_ItauTec(double)
{
    return NaoPronto("Suprimento_ItauTec"), false;
}

bool VendaItem_ItauTec(const QString &, const QString &, const QString &, double, double, double)
{
    return NaoPronto("VendaItem_ItauTec"), false;
}

bool Cancela_Item_ItauTec(const QString &, const QString &, const QString &, const QString &, const QString &, double, double, double)
{
    return NaoPronto("Cancela_Item_ItauTec"), false;
}

bool Estado_Imp_ItauTec(bool, bool)
{
    return NaoPronto("Estado_Imp_ItauTec"), false;
}

QString Estado_Gaveta_ItauTec()
{
    return NaoPronto("Estado_Gaveta_ItauTec"), QString();
}

bool Cancela_Cupom_ItauTec(QString &)
{
    return NaoPronto("Cancela_Cupom_ItauTec"), false;
}

bool MemoriaFiscal_ItauTec(const QString &, const QString &, const QString &)
{
    return NaoPronto("MemoriaFiscal_ItauTec"), false;
}

bool EstHorVerao_ItauTec()
{
    return NaoPronto("EstHorVerao_ItauTec"), false;
}

bool Muda_Horario_ItauTec()
{
    return NaoPronto("Muda_Horario_ItauTec"), false;
}
// A default-constructed QDate, so isNull() stays true until something assigns a date.
QDate dtMovi;
// It is declared outside the anonymous namespace, so it has external linkage and other files can
// reach it through an extern declaration.
bool Red = false;
// Both pointers start as nullptr at static initialization, before any function here can run.
TE4IniCup E4IniCup = nullptr;
TE4FimCup E4FimCup = nullptr;
