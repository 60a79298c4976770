// Drawing helpers shared by the built-in forms: positions in layout pixels
// from a block's top-left, Qt alignment flags by name, and text heights.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>
#include <string_view>

#include "danfe/VIZuRelatorio.h"

namespace vizu::tela {

constexpr int kEsquerda = 0x0001;
constexpr int kDireita = 0x0002;
constexpr int kCentroH = 0x0004;
constexpr int kTopo = 0x0020;
constexpr int kBase = 0x0040;
constexpr int kCentroV = 0x0080;

inline QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

// A text's height wrapped into a width, in layout pixels.
inline double Altura(std::string_view s, const QFont& f, double largura) {
  return relatorio::AlturaTexto(Q(s), f, largura);
}

// Drawing inside one block; `fx` stretches the layout's x positions and
// widths (not the type) to the width the block really has.
class TTela {
 public:
  TTela(relatorio::TPintor& p, const QRectF& r, double fx = 1.0)
      : p_(p), o_(r.topLeft()), fx_(fx) {}
  QRectF R(double x, double y, double w, double h) const {
    return QRectF(o_.x() + x * fx_, o_.y() + y, w * fx_, h);
  }
  void Caixa(double x, double y, double w, double h, std::optional<QColor> fundo = std::nullopt) {
    p_.Caixa(R(x, y, w, h), 1.0, fundo);
  }
  void Fundo(double x, double y, double w, double h, const QColor& cor) {
    p_.Caixa(R(x, y, w, h), 0.0, cor);
  }
  void H(double x1, double x2, double y) {
    p_.Linha(QPointF(o_.x() + x1 * fx_, o_.y() + y), QPointF(o_.x() + x2 * fx_, o_.y() + y));
  }
  void V(double x, double y1, double y2) {
    p_.Linha(QPointF(o_.x() + x * fx_, o_.y() + y1), QPointF(o_.x() + x * fx_, o_.y() + y2));
  }
  void Texto(double x, double y, double w, double h, std::string_view s, const QFont& f,
             int alinhamento = kEsquerda | kTopo, bool quebrar = false) {
    if (s.empty()) return;
    p_.Texto(R(x, y, w, h), Q(s), f, alinhamento, quebrar);
  }
  void Memo(double x, double y, double w, double h, std::string_view s, const QFont& f,
            int alinhamento = kEsquerda | kTopo) {
    Texto(x, y, w, h, s, f, alinhamento, true);
  }
  relatorio::TPintor& Pintor() { return p_; }

 private:
  relatorio::TPintor& p_;
  QPointF o_;
  double fx_;
};

}  // namespace vizu::tela
