// The customer placed on a sale screen's note, as the product-sale and
// fixed-asset screens keep it (the same controls and fields by name): a
// name typed over it, the document emptied, and the check before the note
// is sent, so that the note's recipient is always one registry row.
#pragma once

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QString>
#include <QTabWidget>
#include <QTableWidget>

#include <initializer_list>

#include "app/data/UDados.h"
#include "app/fiscal/UOperacaoNFe.h"

namespace vizu::cliente_tela {

// "The recipient is still ..." naming the placed customer.
template <typename Tela>
QString Continua(const Tela& t) {
  return QStringLiteral("O destinatário continua sendo %1 (%2).\rPara outro cliente, pesquise-o pelo nome ou pelo "
                        "CNPJ/CPF.")
      .arg(t.NomeClienteAtual, t.DocumentoClienteAtual);
}

// Another name typed over the placed customer, its document unchanged.
template <typename Tela>
bool NomeSobreCliente(const Tela& t) {
  return t.ClienteAtual != 0 && !t.ClienteEmEdicao && !t.Edit14->text().trimmed().isEmpty() &&
         t.Edit14->text() != t.NomeClienteAtual && t.Edit15->text() == t.DocumentoClienteAtual;
}

// No customer on the note: the recipient's fields emptied, and the name
// when it is the customer's (a name typed to search by stays).
template <typename Tela>
void Esvaziar(Tela& t, std::initializer_list<QLineEdit*> campos) {
  if (t.Edit14->text() == t.NomeClienteAtual) t.Edit14->clear();
  for (QLineEdit* e : campos) e->clear();
  t.ClienteAtual = 0;
  t.NomeClienteAtual.clear();
  t.DocumentoClienteAtual.clear();
  t.DocumentoDito.clear();
}

// The name field left by Tab or a click (not for the search, "Emitir" or
// the customer list, nor by a window or list opening) with another name
// over the placed customer: the search runs on it.
template <typename Tela>
void SaidaDoNome(Tela& t, const QEvent* evento) {
  const Qt::FocusReason razao = static_cast<const QFocusEvent*>(evento)->reason();
  QWidget* destino = QApplication::focusWidget();
  if (razao == Qt::PopupFocusReason || razao == Qt::ActiveWindowFocusReason || destino == t.BitBtn1 ||
      destino == t.BitBtn2 || t.Panel19->isAncestorOf(destino))
    return;
  if (NomeSobreCliente(t) && !TOperacaoNFe::EmAndamento() && !t.Panel19->isVisible()) t.BitBtn1Click();
}

// The customer list closed without a choice: none is placed, said with
// `mostrar`. A name searched, or a document typed, over the placed customer
// goes back to the customer's; a document typed alone stays as typed (told:
// leaving its field unchanged does not say it again).
template <typename Tela, typename Mostrar>
void ListaFechada(Tela& t, Mostrar mostrar) {
  t.Panel19->hide();
  if (!t.DocumentoDaLista.isEmpty()) {
    const QString documento = t.DocumentoDaLista;
    t.DocumentoDaLista.clear();
    if (t.ClienteAtual != 0 && !t.ClienteEmEdicao) {
      t.Edit14->setText(t.NomeClienteAtual);
      t.Edit15->setText(t.DocumentoClienteAtual);
      mostrar(QStringLiteral("Nenhum cliente escolhido.\r") + Continua(t));
    } else {
      t.DocumentoDito = documento;
      mostrar(QStringLiteral("Nenhum cliente escolhido: nenhum cliente está no destinatário."));
    }
    return;
  }
  if (t.ClienteAtual != 0 && !t.ClienteEmEdicao && t.Edit14->text() != t.NomeClienteAtual &&
      t.Edit15->text() == t.DocumentoClienteAtual) {
    t.Edit14->setText(t.NomeClienteAtual);
    mostrar(QStringLiteral("Nenhum cliente escolhido.\r") + Continua(t));
  }
}

// Before the note is sent: no customer being changed, the document checked
// (ConferirDocumentoCliente), a customer placed (`semCliente` said
// otherwise; with `vazioSegue` an empty recipient is left to the road's
// own check), and the name shown the placed customer's (else it goes back
// to it). Each refusal is said with `mostrar` on the recipient's page, and
// nothing is sent. False: refused.
template <typename Tela, typename Mostrar>
bool ConferirDaNota(Tela& t, Mostrar mostrar, const QString& semCliente, bool vazioSegue) {
  auto parar = [&t, &mostrar](const QString& texto, QWidget* campo) {
    t.PageControl2->setCurrentWidget(t.TabSheet4);
    mostrar(texto);
    campo->setFocus();
    return false;
  };
  if (t.ClienteEmEdicao)
    return parar(QStringLiteral("ANTES DE EMITIR, GRAVE OU CANCELE A ALTERAÇÃO DO CLIENTE"), t.BtGrava);
  if (!t.ConferirDocumentoCliente(true)) return false;
  const bool nomeVazio = t.Edit14->text().trimmed().isEmpty();
  if (t.ClienteAtual == 0) {
    if (vazioSegue && nomeVazio && t.Edit15->text().trimmed().isEmpty()) return true;
    // Typed and never searched: no registry row is behind it.
    return parar(semCliente + QStringLiteral("\rNenhum cliente cadastrado está no destinatário: pesquise-o pelo "
                                             "nome ou pelo CNPJ/CPF.\rNada foi enviado."),
                 nomeVazio && !t.Edit15->text().trimmed().isEmpty() ? t.Edit15 : t.Edit14);
  }
  if (t.Edit14->text() == t.NomeClienteAtual) return true;
  // A name typed and never searched: the note's name is its customer's.
  const QString digitado = t.Edit14->text().trimmed();
  t.Edit14->setText(t.NomeClienteAtual);
  return parar((nomeVazio ? QStringLiteral("O nome do cliente estava vazio: voltou ao do cadastro.\r")
                          : QStringLiteral("O nome %1 não é o do cliente do CNPJ/CPF %2: voltou ao do cadastro.\r")
                                .arg(digitado, t.DocumentoClienteAtual)) +
                   Continua(t) + QStringLiteral("\rNada foi enviado."),
               t.Edit14);
}

// The customer list of a name search: its rows from the customer query,
// each keeping its customer's Codigo, since the other sale screen's search
// (or the quick registration) reopens that shared query before the pick.
inline void ListarClientes(QTableWidget* grade, TConsulta& q) {
  grade->setRowCount(q.Quantidade());
  for (int i = 0; i < q.Quantidade(); ++i) {
    q.IrPara(i);
    const QString colunas[] = {q.Texto("Nome"), q.Texto("cnpj"), q.Texto("Cidade"), q.Texto("Estado")};
    for (int j = 0; j < 4; ++j) grade->setItem(i, j, new QTableWidgetItem(colunas[j]));
    grade->item(i, 0)->setData(Qt::UserRole, q.Campo("Codigo"));
  }
  q.Primeiro();
}

// What a CNPJ/CPF found among the registered customers: none, its one
// customer (placed whole), or several (listed for the pick, none placed).
enum class TPorDocumento : int { Nenhum, Colocado, Lista };

// The customers of one CNPJ/CPF (the customer query holds them, more than
// one, as "Importa XML" registers a supplier under each of its names):
// listed as a name search lists them, for the person to pick the note's.
template <typename Tela>
void ListarDoDocumento(Tela& t, TConsulta& q, const QString& documento) {
  ListarClientes(t.DBGrid3, q);
  t.DBGrid3->resizeColumnsToContents();
  t.DBGrid3->setCurrentCell(0, 0);
  t.DocumentoDaLista = documento;
  t.Panel19->show();
  t.DBGrid3->setFocus();
}

// The customer picked in the list, read into the customer query by its
// Codigo; false when no row is picked or the customer is gone.
inline bool AbrirClienteEscolhido(const QTableWidget* grade, TConsulta& q) {
  const int linha = grade->currentRow();
  const QTableWidgetItem* item = linha < 0 ? nullptr : grade->item(linha, 0);
  if (item == nullptr || !item->data(Qt::UserRole).isValid()) return false;
  q.SetSQL(QStringLiteral("Select * from Clientes with (noLock) where Codigo=:P0"));
  q.SetParametro(0, item->data(Qt::UserRole));
  q.Abrir();
  q.Primeiro();
  return !q.Vazia();
}

}  // namespace vizu::cliente_tela
