// The table of answers. A temporary answer, or a code that is no rejection
// of the authority's table, is taken as "fate unknown": a row is never
// released on an answer it cannot read.
#include "app/fiscal/UDestinoResposta.h"

#include <initializer_list>

#include "app/data/UDados.h"
#include "app/fiscal/UFuncoesNFe.h"
#include "app/fiscal/UNumeracaoNFe.h"

namespace vizu {

namespace {

bool Entre(int codigo, std::initializer_list<int> lista) {
  for (int c : lista)
    if (c == codigo) return true;
  return false;
}

}  // namespace

TDestinoNota DestinoDaResposta(int cStat) {
  if (Entre(cStat, {100, 150})) return TDestinoNota::Autorizada;
  if (Entre(cStat, {110, 205, 301, 302, 303})) return TDestinoNota::Denegada;
  if (Entre(cStat, {101, 128, 135, 136, 151, 155})) return TDestinoNota::EventoNaChave;
  if (Entre(cStat, {103, 104, 105})) return TDestinoNota::EmProcessamento;
  // 218: the key was authorised and then cancelled; its number is used for
  // good, as with 204 and 539: never sent again under a new key.
  if (Entre(cStat, {204, 218, 539})) return TDestinoNota::NumeroEmUso;
  if (cStat == 206) return TDestinoNota::NumeroInutilizado;
  if (cStat == 217) return TDestinoNota::NaoRecebida;
  // 234 (and the transport's 12002) ask for the resend, not for a new note.
  if (Entre(cStat, {234, 12002})) return TDestinoNota::Temporaria;
  // 106 (a batch not found) says nothing of the note.
  if (cStat == 106 || ServicoIndisponivel(cStat)) return TDestinoNota::Temporaria;
  // Every other code of the authority's table from 201 on is a rejection
  // ("Rejeição: ..."), whether the helpers' list names it or not (694,
  // 778 ...): the note is not held. Codes below that (and anything else) are
  // no rejection: fate unknown.
  if (EhStatusRejeicao(QString::number(cStat)) || (cStat >= 201 && cStat <= 998)) return TDestinoNota::Recusada;
  return TDestinoNota::Temporaria;
}

bool ServicoIndisponivel(int cStat) { return Entre(cStat, {108, 109, 656, 999}); }

bool RespostaFinal(int cStat) {
  const TDestinoNota d = DestinoDaResposta(cStat);
  return d == TDestinoNota::Autorizada || d == TDestinoNota::Denegada || d == TDestinoNota::EventoNaChave;
}

TDestinoNota AplicarRespostaNaLinha(TDados& dados, int id, int cStat, const QString& recibo,
                                    const QString& motivo) {
  const TDestinoNota destino = DestinoDaResposta(cStat);
  switch (destino) {
    case TDestinoNota::Autorizada:
    case TDestinoNota::Denegada:
      break;
    case TDestinoNota::Recusada:
      // The answer to this very send: the row holds this batch's receipt
      // (written when the authority gave it), or none when that write did
      // not reach the database or there was no receipt; never another
      // batch's.
      if (!MarcarRecusada(dados, id, {}, cStat, motivo, recibo) && !recibo.trimmed().isEmpty())
        MarcarRecusada(dados, id, {}, cStat, motivo);
      break;
    case TDestinoNota::NumeroInutilizado:
      MarcarNumeroInutilizado(dados, id, QString::number(cStat) + " - " + motivo);
      break;
    case TDestinoNota::EventoNaChave:
    case TDestinoNota::EmProcessamento:
    case TDestinoNota::NumeroEmUso:
    case TDestinoNota::NaoRecebida:
    case TDestinoNota::Temporaria:
      MarcarSemResposta(dados, id, recibo);
      break;
  }
  return destino;
}

bool ChaveJaAutorizada(TDados& dados, const QString& chave, const QString& cnpjEmitente, const QString& ambiente) {
  TConsulta q(dados,
              "select id from VendaNfe where chaveNfe=:P0 and CnpjEmitente=:P1 and ambiente=:P2 and "
              "(Status=100 or Status=150)");
  q.SetParametro(0, chave);
  q.SetParametro(1, cnpjEmitente);
  q.SetParametro(2, ambiente);
  q.Abrir();
  return !q.Vazia();
}

}  // namespace vizu
