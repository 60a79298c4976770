#include "invoice/UNotaPendenteVenda.h"

#include <QDateTime>

#include <exception>

#include "app/data/UDados.h"
#include "app/fiscal/UDestinoResposta.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {

TNotaPendenteResolvida ResolverNotaPendente(TDados& dados, TVIZuNFe& nfe, const TNotaReservada& reserva,
                                            const QString& ambiente) {
  TNotaPendenteResolvida r;
  try {
    const TNotaSaneada s = SanearNota(dados, nfe, reserva.id, ambiente);
    r.falha = s.falha;
    if (s.devolvida) r.recusa = QString::number(s.cStat) + " - " + s.motivo;
  } catch (const std::exception& e) {
    // No answer again: the row stays as it was, and so does the sale.
    r.falha = QString::fromUtf8(e.what());
  }
  nfe.NotasFiscais().Clear();
  TConsulta q(dados,
              "select numNota, Status, descStatus, Protocolo, DigestValue, chaveNfe, dtEmissao, Enviada, Reserva "
              "from VendaNfe where id=:P0");
  q.SetParametro(0, reserva.id);
  q.Abrir();
  if (q.Vazia()) {
    r.desfecho = TDesfechoPendente::Liberada;
    return r;
  }
  r.cStat = q.Inteiro("Status");
  r.motivo = q.Texto("descStatus").trimmed();
  r.chave = q.Texto("chaveNfe").trimmed();
  r.protocolo = q.Texto("Protocolo").trimmed();
  r.digest = q.Texto("DigestValue").trimmed();
  r.numero = QString::number(q.Inteiro("numNota")).rightJustified(9, '0');
  r.emissao = q.DataHora("dtEmissao").date();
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
        // Released or voided meanwhile.
        r.desfecho = TDesfechoPendente::Liberada;
      } else if (r.cStat == 1 && q.Inteiro("Enviada") == 0 && q.Texto("Reserva") == reserva.reserva) {
        // Back to stored and unsent on this screen's own reservation: the
        // authority refused it, and the same number serves the mended note.
        r.desfecho = TDesfechoPendente::Devolvida;
      } else {
        r.desfecho = TDesfechoPendente::Pendente;
      }
      break;
  }
  return r;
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
      return QStringLiteral("A NF-e nº %1 desta venda foi rejeitada pela SEFAZ%2.\rCorrija a nota e clique em %3: "
                            "ela será enviada com o mesmo número.")
          .arg(r.numero, r.recusa.isEmpty() ? QString() : " (" + r.recusa + ")", emitir);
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

}  // namespace vizu
