// The rule table's rows: the cells of a rule of the document, and the agent's automatic
// rules and the built-in deny rules that close the table.
#include <string>

#include "app/core/i18n/localization.h"
#include "app/ui/views/policies/policies_screen.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/view_helpers.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

std::string glyph(Icon icon, Color color) {
  const Glib::ustring g(1, static_cast<gunichar>(icon));
  return std::string("<span font_family=\"") + kIconFontFamily +
         "\" size=\"larger\" rise=\"-3072\">" + coloredMarkup(g, color) + "</span>";
}

std::string plain(const std::string& value, Color color) {
  return coloredMarkup(value, color);
}

}  // namespace

void PoliciesScreen::fillPolicyRow(RowCells& row, const PolicyModel& policy, std::size_t index,
                                   std::size_t count, const ImmutableList<ObjectModel>& objects) {
  const Palette& colors = AppColors::current();
  row.number = glyph(Icon::menu, colors.textFaint) + " " +
               plain(std::to_string(index + 1), colors.textMuted);
  row.tipNumber = text("pol.dra_for_att_flytta");

  const RuleActionKind kind = ruleActionKind(policy.action);
  switch (kind) {
    case RuleActionKind::dnat:
      row.action = glyph(Icon::input, colors.info) + " " + plain("DNAT", colors.info);
      break;
    case RuleActionKind::allow:
      row.action = glyph(Icon::checkCircle, colors.ok) + " " +
                   plain(std::string(tr(ruleActionKey(kind))), colors.ok);
      break;
    case RuleActionKind::reject:
      row.action = glyph(Icon::cancel, colors.caution) + " " +
                   plain(std::string(tr(ruleActionKey(kind))), colors.caution);
      break;
    case RuleActionKind::deny:
      row.action = glyph(Icon::cancel, colors.danger) + " " +
                   plain(std::string(tr(ruleActionKey(kind))), colors.danger);
      break;
  }

  std::string name = policy.isProtected ? glyph(Icon::lock, colors.warn) + " " : std::string();
  name += policy.enabled ? coloredMarkup(policy.name, colors.text)
                         : "<s>" + coloredMarkup(policy.name, colors.textMuted) + "</s>";
  row.name = name;
  if (policy.isProtected) {
    row.tipName =
        trp("pol.protected_policy_tooltip", {{"name", policy.name}, {"desc", policy.description}});
  } else {
    const HitCount hits = hitCountFor(hitCounts_, policy.name);
    row.tipName = trp("pol.hit_count", {{"packets", std::to_string(hits.packets)},
                                        {"bytes", std::to_string(hits.bytes)}});
  }
  row.service = plain(policy.service, colors.accent);

  const auto linkCell = [&](std::string& cell, std::string& ref, std::string& tip,
                            const std::string& label, const ObjectModel* linked) {
    if (linked) {
      cell = "<u>" + plain(label, colors.accent) + "</u>";
      ref = linked->id;
      tip = text("pol.visa_objektinnehall");
    } else {
      cell = plain(label, colors.textMuted);
      tip = label;
    }
  };
  linkCell(row.from, row.fromRef, row.tipFrom,
           zoneOrObjLabel(policy.sourceZone, policy.sourceObj, objects),
           objectFor(objects, policy.sourceObj));
  const bool ownDestination = isPortForward(policy) || policy.local;
  linkCell(row.to, row.toRef, row.tipTo, destinationLabel(policy, objects),
           ownDestination ? nullptr : objectFor(objects, policy.destObj));
  row.port = plain(portLabel(policy), colors.warn);

  row.up = glyph(Icon::arrowUpward, index == 0 ? colors.textFaint : colors.textMuted);
  row.down = glyph(Icon::arrowDownward, index + 1 == count ? colors.textFaint : colors.textMuted);
  row.edit = glyph(Icon::edit, colors.accent);
  row.remove = glyph(Icon::trash, policy.isProtected ? colors.textFaint : colors.danger);
  row.enabled = policy.enabled;
  row.switchable = !(policy.isProtected && policy.enabled);
  row.hasSwitch = true;
  row.ready = true;
  row.background =
      rowBackground(static_cast<int>(RuleRowKind::policy), static_cast<int>(index), false);
}

void PoliciesScreen::fillBuiltInRows(const Glib::RefPtr<Gtk::ListStore>& store) {
  const Palette& colors = AppColors::current();
  const auto base = [&](RuleRowKind kind, bool denying) -> RowCells& {
    Gtk::TreeRow row = *store->append();
    row[columns_.kind] = static_cast<int>(kind);
    row[columns_.index] = -1;
    row[columns_.position] = static_cast<int>(rows_.size());
    RowCells& cells = rows_.emplace_back();
    cells.ready = true;
    cells.background = rowBackground(static_cast<int>(kind), 0, denying);
    return cells;
  };
  if (!implicit_.empty()) {
    RowCells& header = base(RuleRowKind::implicitHeader, false);
    header.number = glyph(Icon::settings, colors.textMuted);
    header.name = "<b>" + plain(std::string(tr("pol.implicita_regler")), colors.text) + "</b>";
    header.tipName = text("pol.implicita_regler") + "\n" + text("pol.implicita_beskrivning");
    header.service = plain(std::string(tr("pol.implicita_beskrivning")), colors.textMuted);
    for (const ImplicitRuleModel& rule : implicit_) {
      const bool accept = rule.action == "accept";
      RowCells& row = base(RuleRowKind::implicitRule, !accept);
      row.number = glyph(Icon::settings, colors.textFaint);
      row.tipNumber = rule.reason;
      row.action = accept ? glyph(Icon::checkCircle, colors.ok) + " " +
                                plain(std::string(tr("pol.allow_short")), colors.ok)
                          : glyph(Icon::block, colors.danger) + " " +
                                plain(std::string(tr("pol.deny")), colors.danger);
      row.name = plain(rule.name, colors.text);
      row.tipName = rule.reason;
      row.service = plain(rule.service, colors.accent);
      row.from = plain(rule.from, colors.warn);
      row.tipFrom = rule.from;
      row.to = plain(rule.to, colors.warn);
      row.tipTo = rule.to;
      if (rule.logged) {
        row.port = glyph(Icon::lock, colors.textFaint);
      } else {
        row.port = "<i>" + plain(std::string(tr("pol.loggas_ej")), colors.textMuted) + "</i>";
        row.tipPort = text("pol.loggas_ej_tooltip");
      }
    }
  }
  const auto denyRow = [&](const std::string& from, std::optional<std::string> key,
                           std::string_view nameKey, const std::string& to,
                           std::string_view tipKey) {
    RowCells& row = base(RuleRowKind::builtIn, true);
    row.number = glyph(Icon::lock, colors.textFaint);
    row.action =
        glyph(Icon::block, colors.danger) + " " + plain(std::string(tr("pol.deny")), colors.danger);
    row.name = plain(std::string(tr(nameKey)), colors.text);
    if (key) {
      const HitCount hits = hitCountFor(hitCounts_, *key);
      row.tipName = trp("pol.hit_count", {{"packets", std::to_string(hits.packets)},
                                          {"bytes", std::to_string(hits.bytes)}});
    } else {
      row.tipName = text("pol.deny_wan_logged");
    }
    row.service = plain(std::string(tr("pol.any")), colors.accent);
    row.from = plain(from, colors.textMuted);
    row.to = plain(to, colors.textMuted);
    row.port = plain(std::string(tr("pol.any_2")), colors.warn);
    row.up = glyph(Icon::lockOutline, colors.textFaint);
    row.down = "<i>" + plain(std::string(tr("pol.last")), colors.textFaint) + "</i>";
    row.tipActions = text(tipKey);
    row.tipNumber = text(tipKey);
  };
  if (implicit_.empty()) {
    denyRow("WAN", std::nullopt, "pol.deny_wan_name", "SELF / LAN", "pol.default_deny_wan_tooltip");
  }
  denyRow("ANY", std::string("DefaultDeny"), "pol.deny_all_name", "ANY",
          "pol.default_deny_all_tooltip");
}

}  // namespace velmora
