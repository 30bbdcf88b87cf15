import { CheckCircle2, Save } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { menuService, type MenuSettings, type TaxGroup } from '@/data/menu/menu-service';
import {
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  Label,
  LabeledInput,
  LabeledSelect,
  Switch,
} from '@/ui';
import type { MenuPageProps } from '../menu-page-props';

const SAVED_BANNER_MS = 3000;

/** The menu module's settings: edits change the page's copy until "Save Settings". */
export default function MenuSettingsPage(_props: MenuPageProps) {
  const [settings, setSettings] = useState<MenuSettings | null>(null);
  // Loaded with the settings; the page offers no choice of tax group yet.
  const [, setTaxGroups] = useState<TaxGroup[]>([]);
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(false);
  const [error, setError] = useState('');
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    void Promise.all([menuService.getSettings(), menuService.getTaxGroups()]).then(([s, t]) => {
      setSettings({ ...s });
      setTaxGroups(t);
    });
    return () => clearTimeout(timer.current);
  }, []);

  if (!settings) return null;
  const edit = <K extends keyof MenuSettings>(key: K, value: MenuSettings[K]) =>
    setSettings({ ...settings, [key]: value });

  const save = async () => {
    setSaving(true);
    setError('');
    try {
      setSettings({ ...(await menuService.updateSettings(settings)) });
      setSaved(true);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setSaved(false), SAVED_BANNER_MS);
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="flex flex-col gap-4 p-6">
      <div className="flex items-start justify-between gap-4">
        <div>
          <h2 className="text-xl font-bold">Menu Module Settings</h2>
          <p className="text-sm text-muted-foreground">
            Default HSN tax codes, prep times, pricing fallback rules &amp; decimal precision.
          </p>
        </div>
        <Button onClick={() => void save()} disabled={saving}>
          <Save /> {saving ? 'Saving...' : 'Save Settings'}
        </Button>
      </div>
      {saved && (
        <div
          role="status"
          className="flex items-center gap-2 rounded-md bg-emerald-500/15 px-3 py-2 text-sm text-emerald-700 dark:text-emerald-400"
        >
          <CheckCircle2 className="size-4" aria-hidden /> Menu configuration settings saved
          successfully!
        </div>
      )}
      {error && (
        <p role="alert" className="text-sm text-destructive">
          {error}
        </p>
      )}
      <div className="grid gap-4 lg:grid-cols-2">
        <Card>
          <CardHeader>
            <CardTitle>General Catalog Defaults</CardTitle>
          </CardHeader>
          <CardContent className="grid gap-3">
            <LabeledInput
              id="settings-hsn"
              label="Default HSN / SAC Code"
              value={settings.default_hsn_sac_code}
              onChange={(e) => edit('default_hsn_sac_code', e.target.value)}
            />
            <LabeledInput
              id="settings-prep"
              label="Default Prep Time (Mins)"
              type="number"
              value={settings.default_prep_time_min}
              onChange={(e) => edit('default_prep_time_min', Number(e.target.value) || 0)}
            />
            <div className="flex items-center justify-between gap-3">
              <div>
                <Label htmlFor="settings-slugs">Auto-generate URL Slugs</Label>
                <p className="text-xs text-muted-foreground">
                  Automatically convert dish names into SEO slugs
                </p>
              </div>
              <Switch
                id="settings-slugs"
                checked={settings.auto_generate_slugs}
                onCheckedChange={(on) => edit('auto_generate_slugs', on)}
              />
            </div>
          </CardContent>
        </Card>
        <Card>
          <CardHeader>
            <CardTitle>Pricing &amp; Precision Rules</CardTitle>
          </CardHeader>
          <CardContent className="grid gap-3">
            <LabeledSelect
              id="settings-precision"
              label="Price Decimal Precision"
              value={String(settings.decimal_precision)}
              onChange={(e) => edit('decimal_precision', Number(e.target.value))}
            >
              <option value="2">2 Decimals (e.g. ₹299.00)</option>
              <option value="0">Rounded Whole Rupee (e.g. ₹299)</option>
            </LabeledSelect>
            <LabeledSelect
              id="settings-channel"
              label="Default Channel Fallback"
              value={settings.default_channel}
              onChange={(e) => edit('default_channel', e.target.value)}
            >
              <option value="dine_in">Dine-in</option>
              <option value="takeaway">Takeaway</option>
              <option value="delivery">Delivery</option>
            </LabeledSelect>
          </CardContent>
        </Card>
      </div>
    </div>
  );
}
