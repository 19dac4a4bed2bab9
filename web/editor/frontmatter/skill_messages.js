// The texts of the skill checks' messages, from the one table that the core reads too
// (web/shared/skill_rules.json), for the few messages the page words itself from an
// answer of the core. This module touches no page element.
import RULES from '../../shared/skill_rules.json' with { type: 'json' };
import { t } from '../../shared/i18n.js';

// A rule's problem with each "{key}" of its text replaced by its value.
export function skillProblem(rule, values = {}) {
  const r = RULES[rule];
  // A YAML detail is the program's own words where they are in the catalogue.
  const text = t(r.text).replace(/\{(\w+)\}/g, (m, key) => (key in values ? (key === 'detail' ? t(String(values[key])) : String(values[key])) : m));
  return { rule, severity: r.severity, field: r.field, text };
}
