#include "invoice/UNotaPendenteVenda.h"

#include <QDateTime>

#include <exception>

#include "app/data/UDados.h"
#include "app/fiscal/UDestinoResposta.h"
#include "app/shell/UDialogos.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {

namespace {

// The row as this sale's note: empty when the row no longer holds the send
// (released, voided, or taken over by another reservation and its note).
bool LinhaDaVenda(const TConsulta& q, const TNotaPendente& p) {
  return !q.Vazia() && q.Texto("Reserva") == p.reserva.reserva && q.Texto("chaveNfe").trimmed() == p.chave;
}

void LerLinha(TConsulta& q, int id) {
  q.SetParametro(0, id);
  q.Abrir();
}

}  // namespace

TNotaPendenteResolvida ResolverNotaPendente(TDados& dados, TVIZuNFe& nfe, const TNotaPendente& pendente,
                                            const QString& ambiente) {
  TNotaPendenteResolvida r;
  r.numero = QString::number(pendente.reserva.numero).rightJustified(9, '0');
  r.chave = pendente.chave;
  TConsulta q(dados,
              "select numNota, Status, descStatus, Protocolo, DigestValue, chaveNfe, dtEmissao, Enviada, Recibo, "
              "Reserva from VendaNfe where id=:P0");
  // The screen tells a lost number too ("liberado", "inutilizado"): the
  // notice a voiding elsewhere left for this note is told there, not again
  // at the next login.
  auto perdida = [&] {
    r.desfecho = TDesfechoPendente::Perdida;
    r.inutilizada = !q.Vazia() && q.Inteiro("Status") == 102;
    MarcarDesfechoAvisadoNaTela(dados, pendente.chave);
    return r;
  };
  // Before anything is asked: a row another sale now holds is never queried.
  LerLinha(q, pendente.reserva.id);
  if (!LinhaDaVenda(q, pendente)) return perdida();
  try {
    const TNotaSaneada s = SanearNota(dados, nfe, pendente.reserva.id, pendente.chave, ambiente);
    r.falha = s.falha;
    if (s.devolvida) r.recusa = QString::number(s.cStat) + " - " + s.motivo;
  } catch (const std::exception& e) {
    // No answer again: the row stays as it was, and so does the sale.
    r.falha = QString::fromUtf8(e.what());
  }
  nfe.NotasFiscais().Clear();
  LerLinha(q, pendente.reserva.id);
  if (!LinhaDaVenda(q, pendente)) return perdida();
  r.cStat = q.Inteiro("Status");
  r.motivo = q.Texto("descStatus").trimmed();
  r.protocolo = q.Texto("Protocolo").trimmed();
  r.digest = q.Texto("DigestValue").trimmed();
  r.emissao = q.DataHora("dtEmissao").date();
  const bool enviada = q.Inteiro("Enviada") != 0 || !q.Texto("Recibo").trimmed().isEmpty();
  switch (DestinoDaResposta(r.cStat)) {
    case TDestinoNota::Autorizada:
      r.desfecho = TDesfechoPendente::Autorizada;
      break;
    case TDestinoNota::Denegada:
      r.desfecho = TDesfechoPendente::Denegada;
      break;
    case TDestinoNota::EventoNaChave:
      // Cancelled meanwhile: not this sale's note any more.
      r.desfecho = TDesfechoPendente::Liberada;
      break;
    default:
      if (r.cStat == 0 || r.cStat == 102) {
        r.desfecho = TDesfechoPendente::Perdida;
        r.inutilizada = r.cStat == 102;
      } else if (r.cStat == 1 && !enviada) {
        // Back to stored and unsent on this screen's own reservation: the
        // authority refused it, and the same number serves the mended note.
        // The row says why when the recovery found the refusal.
        r.desfecho = TDesfechoPendente::Devolvida;
        if (r.recusa.isEmpty() && r.motivo != QStringLiteral("Em digitação")) r.recusa = r.motivo;
      } else if (r.cStat == 217 && !enviada) {
        // Refused with a definite answer, as older versions left it: sending
        // it unchanged would be refused again. The row becomes a refused
        // note as any refusal leaves it, on this sale's reservation, for
        // the mended note; the refusal is what the row says of it.
        if (MarcarRecusada(dados, pendente.reserva.id, pendente.chave, 0, r.motivo, {}, pendente.reserva.reserva)) {
          r.desfecho = TDesfechoPendente::Devolvida;
          if (r.recusa.isEmpty()) r.recusa = r.motivo;
          r.cStat = 1;
        } else {
          // Released or resent by another workstation at this moment.
          LerLinha(q, pendente.reserva.id);
          if (!LinhaDaVenda(q, pendente)) return perdida();
          r.desfecho = TDesfechoPendente::Pendente;
        }
      } else {
        r.desfecho = TDesfechoPendente::Pendente;
      }
      break;
  }
  // The screen that sent the note tells its outcome now: the next login
  // does not tell it again.
  if (r.desfecho != TDesfechoPendente::Pendente) MarcarDesfechoAvisadoNaTela(dados, pendente.chave);
  return r;
}

bool RecusadaAindaDaVenda(TDados& dados, const TNotaPendente& recusada) {
  if (!recusada.Valida()) return false;
  TConsulta q(dados,
              "select Status, descStatus, Enviada, Recibo, Reserva, chaveNfe from VendaNfe where id=:P0");
  LerLinha(q, recusada.reserva.id);
  return LinhaDaVenda(q, recusada) && q.Inteiro("Status") == 1 && q.Inteiro("Enviada") == 0 &&
         q.Texto("Recibo").trimmed().isEmpty();
}

void ConferirNotaRecusada(TDados& dados, TNotaPendente& recusada, TNotaReservada& reserva, TNotaPendente& pendente) {
  if (!recusada.Valida()) return;
  if (RecusadaAindaDaVenda(dados, recusada)) {
    reserva = recusada.reserva;
    return;
  }
  pendente = recusada;
  recusada = {};
  reserva = {};
}

QString MensagemNotaPendente(const TNotaPendenteResolvida& r, const QString& emitir) {
  const QString situacao = QString::number(r.cStat) + (r.motivo.isEmpty() ? QString() : " - " + r.motivo);
  switch (r.desfecho) {
    case TDesfechoPendente::Autorizada:
      return QStringLiteral("A NF-e nº %1 desta venda, enviada antes, foi autorizada pela SEFAZ (protocolo %2).\rEla "
                            "é a nota desta venda: nenhuma outra foi emitida.")
          .arg(r.numero, r.protocolo);
    case TDesfechoPendente::Denegada:
      return QStringLiteral("A NF-e nº %1 desta venda foi denegada pela SEFAZ: %2 - %3.")
          .arg(r.numero)
          .arg(r.cStat)
          .arg(r.motivo);
    case TDesfechoPendente::Devolvida:
      return QStringLiteral("A NF-e nº %1 desta venda foi rejeitada pela SEFAZ%2 e não foi autorizada.\rCorrija "
                            "os dados e clique em %3: a nota será enviada com o mesmo número. Se a venda não for "
                            "mais emitida, feche esta tela: o número fica livre para a próxima nota, ou pode ser "
                            "inutilizado.")
          .arg(r.numero, r.recusa.isEmpty() ? QString() : " (" + r.recusa + ")", emitir);
    case TDesfechoPendente::Perdida:
      return QStringLiteral("A NF-e nº %1 enviada antes para esta venda não foi autorizada pela SEFAZ e o número "
                            "foi %2.\rA venda continua aberta e será emitida como uma nova nota.")
          .arg(r.numero, r.inutilizada ? QStringLiteral("inutilizado") : QStringLiteral("liberado"));
    case TDesfechoPendente::Liberada:
      return QStringLiteral("A NF-e nº %1 enviada antes para esta venda foi cancelada (%2).\rEla não é mais a "
                            "nota desta venda: a venda continua aberta e será emitida como uma nova nota.")
          .arg(r.numero, situacao);
    default:
      break;
  }
  if (r.cStat == 217) {
    return QStringLiteral("A NF-e nº %1 desta venda (chave %2) não consta na SEFAZ (%3).\rNada foi enviado agora. "
                          "Localize a Nota na relação e clique no ícone Reenvia: ela será enviada novamente com o "
                          "mesmo número.")
        .arg(r.numero, r.chave, situacao);
  }
  return QStringLiteral("A NF-e nº %1 desta venda (chave %2) foi enviada à SEFAZ e a resposta ainda não é "
                        "conhecida (%3%4).\rNada foi enviado agora, para que a venda não tenha duas notas. Clique em "
                        "%5 novamente em alguns minutos, ou localize a Nota na relação e clique no ícone Reenvia.")
      .arg(r.numero, r.chave, situacao, r.falha.isEmpty() ? QString() : "; " + r.falha, emitir);
}

bool ConfirmarEnvioAposSaneamento(TDados& dados, const std::vector<TNotaNomeada>& saneadas,
                                  const QString& estacao) {
  // A note an open screen of this program holds is that screen's to tell
  // (its next send settles it first); any other, this copy's own included
  // (sent by a screen closed since), nobody here has seen. A notice another
  // copy of this person is showing right now is not told twice.
  const QStringList retidas = TNotasDaTela::Retidas();
  std::vector<TNotaNomeada> contar, tomadas;
  bool proprias = false, deOutros = false;
  for (const TNotaNomeada& n : saneadas) {
    if (retidas.contains(n.chave)) continue;
    TAvisoDaNota aviso = TAvisoDaNota::Alheio;
    try {
      aviso = TomarAviso(dados, n, estacao, true);
    } catch (const std::exception&) {
      // The database away: told here all the same, its notice left as it is.
    }
    if (aviso == TAvisoDaNota::JaContado) continue;
    if (aviso == TAvisoDaNota::Tomado) tomadas.push_back(n);
    contar.push_back(n);
    (n.estacao == estacao ? proprias : deOutros) = true;
  }
  if (contar.empty()) return true;
  TPedidoMensagem pedido;
  pedido.titulo = QStringLiteral("CONFIRMAÇÃO");
  pedido.tipo = TTipoDialogo::Confirmacao;
  pedido.botoes = mbSim | mbNao;
  // Enter sends nothing: the sale may be one of those.
  pedido.padrao = mbNao;
  const QString quem = !proprias ? QStringLiteral("por outro programa ou computador")
                       : deOutros ? QStringLiteral("por este e por outro programa ou computador")
                                  : QStringLiteral("antes por este programa");
  pedido.texto = QStringLiteral("Antes do envio desta nota, a consulta à SEFAZ atualizou nota(s) enviada(s) ") + quem +
                 ":\n" + LinhasDasNotas(contar) + '\n' + AvisoNaoDigitarDeNovo() +
                 QStringLiteral("\nEmitir a nova nota?");
  const bool sim = Dialogos().Mensagem(pedido) == TResultadoModal::Sim;
  try {
    MarcarDesfechosAvisados(dados, tomadas, estacao);
  } catch (const std::exception&) {
    // Not cleared: the claim stays with this copy, which clears it at its
    // next look without telling it again.
  }
  return sim;
}

}  // namespace vizu
