import { memo } from 'react';
import { Card, CardContent } from './card';

/** One headline number of a screen, findable by its label. */
export const KeyFigure = memo(function KeyFigure({
  label,
  value,
}: {
  label: string;
  value: string;
}) {
  return (
    <Card>
      <CardContent className="pt-4">
        <div className="text-xs text-muted-foreground">{label}</div>
        <div className="text-2xl font-black" data-testid={`figure-${label}`}>
          {value}
        </div>
      </CardContent>
    </Card>
  );
});
