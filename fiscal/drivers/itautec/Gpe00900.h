// ItauTec fiscal printer (model 15).
//
// The operations the fiscal facade routes to this family. Until the family is
// built every one answers as a driver whose printer is not ready: false, an
// empty text or date, outputs untouched, and an error line in the fiscal log.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

class TClientDataSet;

bool StartImpFis_ItauTec(const QString &);
void CarregaRec_ItauTec(TClientDataSet *);
bool IniciaImp_ItauTec();
void CarregaTot_ItauTec();
void CarregaAliq_ItauTec();
bool Reducao_Z_ItauTec(const QString &);
bool Leitura_X_ItauTec(const QString &);
bool AbreCupom_ItauTec();
QString Numero_Cupom_ItauTec();
bool FechaCupom_ItauTec(bool, bool, double, double, double, const QString &, bool, const QString &, TClientDataSet *, TClientDataSet *, QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &);
bool Sangria_ItauTec(double, TClientDataSet *);
bool Suprimento_ItauTec(double);
bool VendaItem_ItauTec(const QString &, const QString &, const QString &, double, double, double);
bool Cancela_Item_ItauTec(const QString &, const QString &, const QString &, const QString &, const QString &, double, double, double);
bool Estado_Imp_ItauTec(bool, bool);
QString Estado_Gaveta_ItauTec();
bool Cancela_Cupom_ItauTec(QString &);
bool MemoriaFiscal_ItauTec(const QString &, const QString &, const QString &);
bool EstHorVerao_ItauTec();
bool Muda_Horario_ItauTec();

// Movement date of the printer and whether its Z reduction of that day is
// done; set by the start and the reduction, read by the start of the day.
extern QDate dtMovi;
extern bool Red;
// Library entries that open and close a receipt, called directly by the start
// of the day; empty until the family binds its library.
using TE4IniCup = int (*)(int);
using TE4FimCup = int (*)();
extern TE4IniCup E4IniCup;
extern TE4FimCup E4FimCup;
