import { Plus, X } from 'lucide-react';
import type { DishSchedule, ScheduleSlot } from '@/data/menu/menu-item-links';
import { Button, Input, Label, Switch } from '@/ui';
import { fullWeek, openingWeek } from './editor-form';
import type { TabProps } from './editor-tabs';

/** The weekly time slots of a dish: none means sold at all hours. */
export function ScheduleTab({ form, change }: TabProps) {
  const week = form.schedule ? fullWeek(form.schedule) : null; // unknown reads as always
  const setDay = (weekday: string, slots: ScheduleSlot[]) => {
    if (!week) return;
    const next: DishSchedule = {
      days: week.days.map((d) => (d.weekday === weekday ? { weekday, slots } : d)),
    };
    change({ schedule: next });
  };
  return (
    <div className="grid gap-3">
      <div>
        <h3 className="font-semibold">Weekly Availability Time Slots</h3>
        <p className="text-sm text-muted-foreground">
          Dish will be available only during specified hours.
        </p>
      </div>
      <div className="flex items-center gap-2">
        <Switch
          id="editor-schedule-on"
          checked={week !== null}
          onCheckedChange={(on) => change({ schedule: on ? openingWeek() : null })}
        />
        <Label htmlFor="editor-schedule-on">
          {week ? 'Sold only in the time slots below' : 'Sold at all hours, every day'}
        </Label>
      </div>
      {week?.days.map(({ weekday, slots }) => (
        <div key={weekday} className="flex flex-wrap items-center gap-2" aria-label={weekday}>
          <span className="w-24 text-sm font-medium">{weekday}</span>
          {slots.length === 0 && <span className="text-sm text-muted-foreground">Not sold</span>}
          {slots.map((slot, i) => (
            <span key={i} className="flex items-center gap-1">
              <Input
                type="time"
                className="w-28"
                aria-label={`${weekday} slot ${i + 1} opens`}
                value={slot.open}
                onChange={(e) =>
                  setDay(
                    weekday,
                    slots.map((s, k) => (k === i ? { ...s, open: e.target.value } : s)),
                  )
                }
              />
              –
              <Input
                type="time"
                className="w-28"
                aria-label={`${weekday} slot ${i + 1} closes`}
                value={slot.close}
                onChange={(e) =>
                  setDay(
                    weekday,
                    slots.map((s, k) => (k === i ? { ...s, close: e.target.value } : s)),
                  )
                }
              />
              <Button
                variant="ghost"
                size="icon-sm"
                aria-label={`Remove ${weekday} slot ${i + 1}`}
                onClick={() =>
                  setDay(
                    weekday,
                    slots.filter((_, k) => k !== i),
                  )
                }
              >
                <X aria-hidden />
              </Button>
            </span>
          ))}
          <Button
            variant="outline"
            size="xs"
            onClick={() => setDay(weekday, [...slots, { open: '18:00', close: '22:00' }])}
          >
            <Plus aria-hidden /> Add Slot
          </Button>
        </div>
      ))}
    </div>
  );
}
