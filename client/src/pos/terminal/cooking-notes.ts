export const kCookingPresets = [
  'Less Spicy',
  'Extra Spicy',
  'No Onion / Garlic',
  'Less Oil',
  'Extra Crispy',
  'Serve Hot',
] as const;

/** A preset chip shows as chosen while the note contains its text. */
export function presetChosen(note: string, preset: string): boolean {
  return note.includes(preset);
}

/**
 * Toggles a preset in a free-text note: an empty note becomes the preset; a note holding the
 * preset loses its first occurrence and the comma debris around it; otherwise ", " and the
 * preset are appended.
 */
export function togglePreset(note: string, preset: string): string {
  if (note.trim() === '') return preset;
  const at = note.indexOf(preset);
  if (at < 0) return `${note}, ${preset}`;
  const removed = note.slice(0, at) + note.slice(at + preset.length);
  return removed.replace(/,\s*,/g, ',').replace(/^[\s,]+|[\s,]+$/g, '');
}
