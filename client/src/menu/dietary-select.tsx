import type { ComponentProps } from 'react';
import { LabeledSelect } from '@/ui';
import { DIETARY_TYPES } from './menu-rules';

/** A labelled select of the four dietary types, each with its marker. */
export function DietarySelect(props: ComponentProps<typeof LabeledSelect>) {
  return (
    <LabeledSelect {...props}>
      {DIETARY_TYPES.map((o) => (
        <option key={o.value} value={o.value}>
          {o.label}
        </option>
      ))}
    </LabeledSelect>
  );
}
